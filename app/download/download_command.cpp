/*
 * Starts the browser session lazily through the factory and keeps at most one download window
 * open. The host handed to the factory carries the program's message box and the save-path
 * chooser. A module that fails to load is reported with its native path and the loader's reason.
 */
#include "app/download/download_command.h"

#include <QDir>

#include "app/download/download_module.h"
#include "app/shell/bring_to_front.h"
#include "app/shell/qt_text.h"
#include "platform/ui_services.h"
#include "text/code_page.h"

namespace {

// The module's path and the reason follow it.
const Text kModuleMissing = Utf8ToGbk("下载模块无法加载：");

}  // namespace

std::unique_ptr<DownloadSession> LoadDownloadModule(const DownloadHost& host) {
  const QString path = DownloadModulePath();
  std::string reason;
  std::unique_ptr<DownloadSession> session = LoadDownloadSession(host, path, &reason);
  if (session == nullptr) {
    ShowMessage(Text(kModuleMissing) + ToGbk(QDir::toNativeSeparators(path)) + "\r\n" + reason, kErrorStyle);
  }
  return session;
}

DownloadCommand::DownloadCommand(std::function<Text()> selectedAddress, SavePathChooser chooser,
                                 DownloadSessionFactory factory)
    : selectedAddress_(std::move(selectedAddress)), factory_(std::move(factory)) {
  host_.showMessage = [](std::string_view gbkMessage, int style) { ShowMessage(gbkMessage, style); };
  host_.choosePath = std::move(chooser);
}

DownloadCommand::~DownloadCommand() {
  // The window first: the session's browser profile must outlive its pages.
  delete window_.data();
  session_.reset();
}

void DownloadCommand::Open() {
  // window_ is a QPointer, so it turns null once the window is deleted, and the next call opens a
  // new window that reads the current selection.
  if (window_ != nullptr) {
    BringToFront(window_);
    return;
  }
  if (Session() == nullptr) return;
  const Text address = selectedAddress_ ? selectedAddress_() : Text();
  const Text headers = selectedHeaders_ ? selectedHeaders_() : Text();
  window_ = session_->OpenWindow(address, headers);
}

DownloadSession* DownloadCommand::Session() {
  // The factory runs only while session_ is null. A failed start is retried at each later call,
  // and a started session is never replaced.
  if (session_ == nullptr && factory_) session_ = factory_(host_);
  return session_.get();
}
