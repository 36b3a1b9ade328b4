#include "app/download/download_window.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "analysis/link_headers.h"
#include "app/download/download_saver.h"
#include "app/shell/outer_geometry.h"
#include "app/shell/qt_text.h"
#include "platform/message_style.h"
#include "text/code_page.h"

namespace {

const QString kTitle = QStringLiteral("下载完毕之后请关闭此窗口");

constexpr int kOuterLeft = 50;
constexpr int kOuterTop = 50;
constexpr int kOuterWidth = 431;
constexpr int kOuterHeight = 246;

// The address as the browser takes it.
QUrl AddressUrl(std::string_view gbkAddress) { return QUrl(FromGbk(gbkAddress), QUrl::TolerantMode); }

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The "Name: value\r\n" lines as name and value pairs, less a Cookie: the
// browser keeps what it set on a request through that request's redirects,
// to whatever host they lead, so a row's cookies cannot be held to the row's
// host this way. The browser's own cookies, which it sends to their hosts
// alone, go instead; a row that needs its own goes to the download queue.
HeaderList HeaderPairs(std::string_view headerLines) {
  HeaderList headers;
  for (const HeaderField& field : SplitHeaderLines(headerLines)) {
    if (QByteArray::fromStdString(field.name).compare("Cookie", Qt::CaseInsensitive) == 0) continue;
    headers.append({QByteArray::fromStdString(field.name), QByteArray::fromStdString(field.value)});
  }
  return headers;
}

// True when `referer` names the site of `address`: the same scheme, host and
// port.
bool SameSite(const QByteArray& referer, const QUrl& address) {
  const QUrl named(QString::fromLatin1(referer));
  return named.isValid() && named.scheme().compare(address.scheme(), Qt::CaseInsensitive) == 0 &&
         named.host().compare(address.host(), Qt::CaseInsensitive) == 0 &&
         named.port(named.scheme() == QLatin1String("https") ? 443 : 80) ==
             address.port(address.scheme() == QLatin1String("https") ? 443 : 80);
}

// Puts the headers on every request of the page's own address and its
// redirects, where the browser takes them (it ignores them on a plain load).
// A Referer naming another site than the request's is left out: the browser
// drops such a request without a word.
class HeaderInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  HeaderInterceptor(HeaderList headers, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), headers_(std::move(headers)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    for (const auto& [name, value] : headers_) {
      if (name.compare("Referer", Qt::CaseInsensitive) == 0 && !SameSite(value, info.requestUrl())) continue;
      info.setHttpHeader(name, value);
    }
  }

 private:
  HeaderList headers_;
};

}  // namespace

bool IsAllowedDownloadAddress(std::string_view gbkAddress) {
  if (gbkAddress.empty()) return true;
  const QString scheme = AddressUrl(gbkAddress).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

DownloadWindow::DownloadWindow(DownloadSaver* saver, DownloadMessageFunction showMessage)
    : QWidget(nullptr), saver_(saver), showMessage_(std::move(showMessage)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);
  OuterGeometryKeeper::Keep(this, QRect(kOuterLeft, kOuterTop, kOuterWidth, kOuterHeight));

  browser_ = new QWebEngineView(this);
  browser_->setObjectName(QStringLiteral("超文本浏览框1"));
  auto* page = new QWebEnginePage(saver->profile(), browser_);
  browser_->setPage(page);
  // The engine takes the program's proxy without its login: the login is
  // given when the proxy asks, and only to that proxy.
  connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
          [](const QUrl&, QAuthenticator* login, const QString& proxyHost) {
            const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
            if (proxy.type() == QNetworkProxy::NoProxy || proxy.user().isEmpty() ||
                proxyHost.compare(proxy.hostName(), Qt::CaseInsensitive) != 0) {
              return;
            }
            login->setUser(proxy.user());
            login->setPassword(proxy.password());
          });
  browser_->setGeometry(8, 8, 408, 200);
  connect(browser_, &QWebEngineView::loadFinished, this, &DownloadWindow::CloseDownloadWindow);
  // An address that answers with a file ends its loading as stopped, before
  // the browser hands the file over as a download.
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) mayBecomeDownload_ = true;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
        info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      mayBecomeDownload_ = false;
    }
  });
}

DownloadWindow::~DownloadWindow() {
  if (mayBecomeDownload_) saver_->AdoptPage(browser_->page());
}

bool DownloadWindow::ShowDownloadAddress(std::string_view gbkAddress, std::string_view headerLines) {
  if (!IsAllowedDownloadAddress(gbkAddress)) {
    if (showMessage_) {
      // The refused address follows the sentence, on a line of its own.
      showMessage_(Utf8ToGbk("这个地址不能下载：只接受以 http:// 或 https:// 开头的地址。\r\n") + std::string(gbkAddress),
                   kWarningStyle);
    }
    closing_ = true;
    deleteLater();
    return false;
  }
  if (!headerLines.empty()) {
    // A child of the page, which may outlive the window while its download
    // is handed over.
    QWebEnginePage* page = browser_->page();
    page->setUrlRequestInterceptor(new HeaderInterceptor(HeaderPairs(headerLines), page));
  }
  browser_->setUrl(AddressUrl(gbkAddress));
  return true;
}

void DownloadWindow::CloseDownloadWindow(bool ok) {
  // Only the first end counts. The window goes once this notification has
  // returned, not inside it.
  if (closing_) return;
  closing_ = true;
  if (!ok) mayBecomeDownload_ = true;  // until told otherwise
  deleteLater();
  emit loadEnded(ok);
}

