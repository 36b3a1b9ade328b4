/*
 * Builds the sign-in window, an address line above an embedded browser on the given profile. Its
 * page opens any window a site asks for in itself and refuses main-frame navigation to anything
 * but an http or https address with a host, or an about address. SignInStartAddress reduces an
 * address to its site's root. The line follows the browser's URL, the title follows the page's,
 * and Enter loads a typed web address.
 */
#include "app/download/sign_in_window.h"

#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/shell/outer_geometry.h"
#include "app/shell/qt_text.h"

namespace {

const QString kTitle = QStringLiteral("登录网站");

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // A host is required, so "http:" alone is no web address.
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// A page that opens the windows a site asks for (a sign-in often does) in
// its own place, and goes to web addresses only.
class SignInPage : public QWebEnginePage {
 public:
  SignInPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  // Returning the page itself loads the requested window's address in place.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // about addresses pass so that blank pages still load.
    if (isMainFrame && !IsWebAddress(url) && url.scheme() != QLatin1String("about")) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
};

}  // namespace

QString SignInStartAddress(std::string_view gbkAddress) {
  const QUrl url(FromGbk(gbkAddress).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || !IsWebAddress(url)) return QString();
  QUrl root;
  root.setScheme(url.scheme().toLower());
  root.setHost(url.host());
  root.setPort(url.port());
  root.setPath(QStringLiteral("/"));
  return root.toString();
}

SignInWindow::SignInWindow(QWebEngineProfile* profile, const QString& address) : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);
  OuterGeometryKeeper::Keep(this, QRect(60, 40, 860, 520));
  addressLine_ = new QLineEdit(this);
  addressLine_->setObjectName(QStringLiteral("登录地址"));
  browser_ = new QWebEngineView(this);
  browser_->setObjectName(QStringLiteral("登录浏览框"));
  browser_->setPage(new SignInPage(profile, browser_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(addressLine_);
  layout->addWidget(browser_, 1);

  connect(browser_, &QWebEngineView::urlChanged, this,
          [this](const QUrl& url) { addressLine_->setText(url.toString()); });
  connect(browser_, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + title);
  });
  connect(addressLine_, &QLineEdit::returnPressed, this, [this] {
    // fromUserInput adds a scheme to a bare host such as "v.example"; anything that is still not a
    // web address is ignored.
    const QUrl typed = QUrl::fromUserInput(addressLine_->text());
    if (IsWebAddress(typed)) browser_->setUrl(typed);
  });
  // Shown at once, before the browser reports its own URL.
  addressLine_->setText(address);
  browser_->setUrl(QUrl(address));
}
