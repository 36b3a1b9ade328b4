// Telling the desktop that the queue has ended: a freedesktop notification
// (org.freedesktop.Notifications.Notify on the session bus), else, when no
// notification service answers, a message from the program's tray icon.
#pragma once

#include <QString>
#include <functional>

#include "app/queue_window/queue_notice.h"

// How a notice reached the desktop.
enum class NoticeWay {
  kNotification,  // the notification service took it
  kTrayMessage,   // no service answered; the tray icon showed it
  kNone,          // no service answered and there is no system tray
};

// Shows `summary` and `body` as the tray icon's message; false when the
// desktop has no system tray.
using TrayMessage = std::function<bool(const QString& summary, const QString& body)>;

// The program's tray icon, shown for the message and hidden again after it.
bool ShowTrayMessage(const QString& summary, const QString& body);

// Sends `notice` to the notification service without waiting for it; when
// the session bus or the service does not answer (within a few seconds),
// `tray` shows it instead. `shown`, when given, learns how it was shown,
// later, on the event loop.
void ShowDesktopNotice(const QueueNotice& notice, const TrayMessage& tray = ShowTrayMessage,
                       std::function<void(NoticeWay)> shown = {});
