/*
 * Reports the queue's end to the desktop without blocking. It first asks the session bus's
 * notification service for its capabilities, then sends Notify, each call waiting at most
 * kServiceWaitMs. If there is no bus, or a call fails or times out, the tray callback is tried
 * instead. The `shown` callback learns the outcome, always from the event loop. ShowTrayMessage
 * keeps a single tray icon for the whole process.
 */
#include "app/queue_window/desktop_notice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QStringList>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

namespace {

constexpr int kServiceWaitMs = 5000;   // a service that has not answered by then is taken as none
constexpr int kShownMs = 10000;        // how long the notice stays (the service may choose)
const char kService[] = "org.freedesktop.Notifications";
const char kObject[] = "/org/freedesktop/Notifications";

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

bool ShowTrayMessage(const QString& summary, const QString& body) {
  // Returning false lets the caller report kNone.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  // The icon is made on the first call, owned by qApp, and reused by every later call.
  static QSystemTrayIcon* icon = nullptr;
  if (icon == nullptr) {
    QIcon picture = QIcon::fromTheme(QStringLiteral("polvane"));
    if (picture.isNull()) picture = QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
    icon = new QSystemTrayIcon(picture, qApp);
    icon->setToolTip(QStringLiteral("Polvane"));
  }
  icon->show();
  icon->showMessage(summary, body, QSystemTrayIcon::Information, kShownMs);
  // The icon hides itself once the message's time (10000 ms) is over, and the next message shows
  // it again.
  QTimer::singleShot(kShownMs, icon, &QSystemTrayIcon::hide);
  return true;
}

void ShowDesktopNotice(const QueueNotice& notice, const TrayMessage& tray, std::function<void(NoticeWay)> shown) {
  const QString summary = FromUtf8(notice.summary);
  const QString body = FromUtf8(notice.body);
  // Captured by value because it runs from timers and reply handlers after this function has
  // returned.
  const auto fallBack = [summary, body, tray, shown] {
    const NoticeWay way = tray && tray(summary, body) ? NoticeWay::kTrayMessage : NoticeWay::kNone;
    if (shown) shown(way);
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Even without a bus the fallback is deferred to the event loop, so `shown` is never called
    // before this function returns.
    QTimer::singleShot(0, qApp, fallBack);
    return;
  }
  // First what the service can do: a service that takes markup in the body
  // gets a folder's "&" and "<" escaped, one that does not gets them as they are.
  const auto ask = [&bus](const char* method) {
    return bus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObject),
                                                        QString::fromLatin1(kService), QString::fromLatin1(method)),
                         kServiceWaitMs);
  };
  auto* capabilities = new QDBusPendingCallWatcher(ask("GetCapabilities"), qApp);
  QObject::connect(capabilities, &QDBusPendingCallWatcher::finished, qApp, [=](QDBusPendingCallWatcher* answered) {
    // deleteLater, because the watcher is still delivering this signal.
    answered->deleteLater();
    if (answered->isError()) {
      fallBack();
      return;
    }
    // The first reply argument is the capability list; with "body-markup", a folder "下载 & <视频>" is
    // sent as "下载 &amp; &lt;视频&gt;".
    const bool markup = answered->reply().arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObject),
                                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Polvane") << 0u << QStringLiteral("polvane") << summary
         << (markup ? body.toHtmlEscaped() : body) << QStringList() << QVariantMap() << kShownMs;
    // replaces_id 0 asks for a new notice, and the expire timeout matches the tray's kShownMs.
    auto* notified = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kServiceWaitMs), qApp);
    QObject::connect(notified, &QDBusPendingCallWatcher::finished, qApp, [=](QDBusPendingCallWatcher* done) {
      done->deleteLater();
      // A failed or timed-out Notify still falls back to the tray; only a reply counts as
      // kNotification.
      if (done->isError()) {
        fallBack();
      } else if (shown) {
        shown(NoticeWay::kNotification);
      }
    });
  });
}
