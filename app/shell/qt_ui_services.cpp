/*
 * Implements the UI services on Qt. It pumps events, waits on the thread's event dispatcher until
 * an event, a deadline timer or Wake arrives, and puts text on the clipboard with a private MIME
 * mark. It also shows application-modal message boxes, or hands messages to a hook. The woken_
 * flag is shared between Wake and WaitForEvents, so a wake-up that comes before the wait is not
 * lost.
 */
#include "app/shell/qt_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include "app/shell/message_box_style.h"
#include "app/shell/qt_text.h"

namespace {

// The format that marks the texts this program puts on the clipboard.
const QString kOwnCopyFormat = QStringLiteral("application/x-polvane-copy");

}  // namespace

bool ClipboardHoldsOwnCopy() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // While the program owns the clipboard its contents count as its own, whether or not the mark is
  // there.
  if (clipboard->ownsClipboard()) return true;
  const QMimeData* data = clipboard->mimeData();
  return data != nullptr && data->hasFormat(kOwnCopyFormat);
}

// Takes the dispatcher of the constructing thread, which is why construction must happen on the
// user-interface thread.
QtUiServices::QtUiServices() : dispatcher_(QAbstractEventDispatcher::instance(QThread::currentThread())) {}

void QtUiServices::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtUiServices::WaitForEvents(int timeoutMs) {
  // A Wake that came before this call is used up here, and the wait returns at once.
  if (woken_.exchange(false)) return;
  // A timer event ends the wait at the latest after `timeoutMs`.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  // A negative timeout is treated as 0, so the timer fires on the next pass.
  deadline.start(std::max(0, timeoutMs));
  if (dispatcher_ != nullptr) {
    // Blocks until any event arrives, including the deadline timer's event or the one wakeUp
    // posts.
    dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  // Clears a wake that arrived during the wait, so the next wait blocks again.
  woken_.store(false);
}

void QtUiServices::Wake() {
  // The flag is set before wakeUp, so a waiter that has not reached the dispatcher yet still
  // returns at once.
  woken_.store(true);
  if (dispatcher_ != nullptr) dispatcher_->wakeUp();
}

bool QtUiServices::SetClipboardText(std::string_view gbkText) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // setMimeData gives the clipboard ownership of the data; the "1" only marks the program's own
  // copies.
  auto* data = new QMimeData;
  data->setText(FromGbk(gbkText));
  data->setData(kOwnCopyFormat, QByteArray("1"));
  clipboard->setMimeData(data);
  return true;
}

void QtUiServices::ShowMessage(std::string_view gbkMessage, int style, std::string_view gbkCaption) {
  const QString message = FromGbk(gbkMessage);
  const QString caption = FromGbk(gbkCaption);
  // When a hook is set it replaces the box entirely, so tests never block.
  if (messageHook_) {
    messageHook_(message, caption, style);
    return;
  }
  QMessageBox box(MessageIconOf(style), caption, message, QMessageBox::Ok);
  // The box has no parent, so it blocks every window of the application.
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
