/*
 * Shows this library's error messages, which are kept in GBK, either in a Qt message box or
 * through one sink installed process-wide.
 */
#include "ripple/ripple_message.h"

#include <QMessageBox>
#include <QString>

#include "text/code_page.h"

namespace {

// Null means the message box is shown.
RippleMessageSink installedSink = nullptr;

// Decodes from the GBK code page into UTF-16 for Qt.
QString FromGbk(std::string_view gbk) { return QString::fromStdU16String(DecodeText(gbk, kGbkCodePage)); }

}  // namespace

Text WaveInitFailedMessage() { return Utf8ToGbk("初始化水波对象错误!"); }

void SetRippleMessageSink(RippleMessageSink sink) { installedSink = sink; }

void ShowRippleMessage(QWidget* owner, std::string_view gbkMessage, std::string_view gbkCaption) {
  if (installedSink != nullptr) {
    installedSink(owner, gbkMessage, gbkCaption);
    return;
  }
  // exec blocks until the box is closed.
  QMessageBox box(QMessageBox::Critical, FromGbk(gbkCaption), FromGbk(gbkMessage), QMessageBox::Ok, owner);
  box.exec();
}
