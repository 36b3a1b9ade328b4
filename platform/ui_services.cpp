/*
 * Implements the headless services and the process-wide choice between them and installed ones:
 * WaitForEvents sleeps on a condition variable until Wake sets a flag or the timeout passes, and
 * messages are turned into UTF-8 and printed to standard error.
 */
#include "platform/ui_services.h"

#include <chrono>
#include <cstdio>

#include "text/code_page.h"

void HeadlessUiServices::WaitForEvents(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
  // Clearing the flag uses up the Wake: a Wake made before the wait ends it at once, but only that
  // one wait.
  woken_ = false;
}

void HeadlessUiServices::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void HeadlessUiServices::ShowMessage(std::string_view gbkMessage, int, std::string_view gbkCaption) {
  std::string caption = GbkToUtf8(gbkCaption);
  std::string message = GbkToUtf8(gbkMessage);
  std::fprintf(stderr, "%s %s\n", caption.c_str(), message.c_str());
}

namespace {

HeadlessUiServices headless;
UiServices* installed = nullptr;

}  // namespace

UiServices& Ui() { return installed != nullptr ? *installed : headless; }

void InstallUiServices(UiServices* services) { installed = services; }
