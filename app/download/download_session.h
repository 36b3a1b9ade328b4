// Where the program meets its download module. The module holds the embedded
// browser (Qt WebEngine) and everything that touches it; the program loads it
// on the first download only, so that neither the browser's libraries nor its
// engine slow down the program's start.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

#include "login/site_cookies.h"

// Shows the GBK message in a modal box of the given style; returns when the
// box is closed.
using DownloadMessageFunction = std::function<void(std::string_view gbkMessage, int style)>;

// Chooses where a download is saved, given the suggested full path (the
// user's download folder and the name the server suggests). Returns the
// chosen full path, or an empty string when the user declines.
using SavePathChooser = std::function<QString(const QString& suggestedPath)>;

// What the program lends the module for the whole session.
struct DownloadHost {
  DownloadMessageFunction showMessage;
  SavePathChooser choosePath;  // empty: the module's own save dialog
  // Where the browser keeps its logins across runs (ending in "/"); empty:
  // it keeps nothing on disk.
  QString profileFolder;
};

// The module's side: one browser session for the whole run, in which
// download windows open and files are saved.
class DownloadSession {
 public:
  // Closes the windows still open; downloads still running end with them.
  virtual ~DownloadSession() = default;

  // Opens a new download window, modeless and without an owner, and sends
  // its browser to the GBK address, with the request header lines
  // ("Name: value\r\n" each; may be empty) that the address needs. A refused
  // address shows a message and the window closes again. Returns the window,
  // which deletes itself when it closes.
  virtual QWidget* OpenWindow(std::string_view gbkAddress, std::string_view headerLines) = 0;

  // Opens a browser window for signing in, on the start page of the GBK
  // address's site (see SignInStartAddress), modeless and without an owner.
  // An address that is not an http or https one shows a message and opens
  // nothing: null. The window deletes itself when it closes.
  virtual QWidget* OpenSignInWindow(std::string_view gbkAddress) = 0;

  // Every cookie the browser keeps now.
  virtual std::vector<BrowserCookie> Cookies() = 0;

  // Removes the browser's cookies of `site` (see SiteOfHost) and its
  // subdomains; all of them when `site` is empty.
  virtual void ClearCookies(std::string_view site) = 0;
};

// The module's entry point, looked up by the name kDownloadSessionEntry:
// makes a session with `host` (copied), owned by the caller; null on failure.
using DownloadSessionEntry = DownloadSession* (*)(const DownloadHost* host);
inline constexpr char kDownloadSessionEntry[] = "PolvaneNewDownloadSession";

// The module's file, beside the program.
inline constexpr char kDownloadModuleFile[] = "libpolvane_download.so";
