/*
 * Builds one saver, and with it one browser profile, for the session's whole life. Download and
 * sign-in windows open on that profile, and weak pointers to them let the destructor close any
 * still open. The cookie reader is made last, from the saver's profile, and is deleted first.
 * Windows the user has closed leave null entries, and each opening sweeps these out before adding
 * its own.
 */
#include "app/download/browser_session.h"

#include <algorithm>

#include "app/download/browser_cookies.h"
#include "app/download/download_window.h"
#include "app/download/sign_in_window.h"
#include "platform/message_style.h"
#include "text/code_page.h"

// The initializers rely on member order: saver_ reads the host_ that has just been moved in, and
// cookies_ needs the saver's profile.
BrowserDownloadSession::BrowserDownloadSession(DownloadHost host)
    : host_(std::move(host)),
      saver_(host_.choosePath, host_.profileFolder),
      cookies_(new BrowserCookies(saver_.profile(), host_.profileFolder, &saver_)) {}

BrowserDownloadSession::~BrowserDownloadSession() {
  // A window the user has already closed leaves a null pointer here, and deleting null does
  // nothing.
  for (const QPointer<DownloadWindow>& window : windows_) delete window.data();
  for (const QPointer<QWidget>& window : signInWindows_) delete window.data();
  // Its page must go before the profile does.
  delete cookies_;
}

QWidget* BrowserDownloadSession::OpenWindow(std::string_view gbkAddress, std::string_view headerLines) {
  std::erase_if(windows_, [](const QPointer<DownloadWindow>& window) { return window == nullptr; });
  auto* window = new DownloadWindow(&saver_, host_.showMessage);
  windows_.emplace_back(window);
  window->show();
  window->ShowDownloadAddress(gbkAddress, headerLines);
  return window;
}

QWidget* BrowserDownloadSession::OpenSignInWindow(std::string_view gbkAddress) {
  const QString start = SignInStartAddress(gbkAddress);
  // An empty start address means no window opens; the user is warned only when the host supplied a
  // message callback.
  if (start.isEmpty()) {
    if (host_.showMessage) {
      host_.showMessage(Utf8ToGbk("请先在地址框里输入要登录的网站的地址（以 http:// 或 https:// 开头）。"),
                        kWarningStyle);
    }
    return nullptr;
  }
  std::erase_if(signInWindows_, [](const QPointer<QWidget>& window) { return window == nullptr; });
  auto* window = new SignInWindow(saver_.profile(), start);
  signInWindows_.emplace_back(window);
  window->show();
  return window;
}

std::vector<BrowserCookie> BrowserDownloadSession::Cookies() { return cookies_->cookies(); }

void BrowserDownloadSession::ClearCookies(std::string_view site) { cookies_->Clear(site); }
