// The download module's session: one browser profile and its saver for the
// whole run, and the download windows opened in it.
#pragma once

#include <QPointer>
#include <vector>

#include "app/download/download_saver.h"
#include "app/download/download_session.h"

class BrowserCookies;
class DownloadWindow;

class BrowserDownloadSession : public DownloadSession {
 public:
  // Starts the browser's engine (slow the first time in a process) with the
  // host's profile folder (none: a profile that keeps nothing on disk).
  explicit BrowserDownloadSession(DownloadHost host);
  // Closes the download windows still open, then the saver ends the
  // downloads and their progress windows.
  ~BrowserDownloadSession() override;

  QWidget* OpenWindow(std::string_view gbkAddress, std::string_view headerLines) override;
  QWidget* OpenSignInWindow(std::string_view gbkAddress) override;
  std::vector<BrowserCookie> Cookies() override;
  void ClearCookies(std::string_view site) override;

  DownloadSaver* saver() { return &saver_; }
  BrowserCookies* cookies() { return cookies_; }

 private:
  DownloadHost host_;
  DownloadSaver saver_;
  BrowserCookies* cookies_;  // a child of the saver
  std::vector<QPointer<DownloadWindow>> windows_;
  std::vector<QPointer<QWidget>> signInWindows_;
};
