/*
 * Ties the download command to the login its own browser keeps. It locates the profile folder and
 * reads cookies from the running session, or straight from the store file without starting the
 * browser. It clears cookies through a session that is opened only when the profile folder exists.
 */
#include "app/download/browser_login.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "app/download/download_command.h"
#include "login/browser_cookie_store.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "text/code_page.h"

QString BrowserProfileFolder() { return QFile::decodeName(UserDataDirectory("browser").c_str()); }

std::optional<std::vector<BrowserCookie>> ReadBrowserCookies(DownloadCommand& command, const QString& folder) {
  // A running session's copy comes first, because the engine writes the file only now and then.
  if (DownloadSession* session = command.session()) return session->Cookies();
  if (folder.isEmpty()) return std::nullopt;
  const QByteArray path = QFile::encodeName(folder + QString::fromLatin1(kBrowserCookieFile));
  // A missing store file means no login was ever made, so nothing is returned and no error line is
  // printed.
  if (!QFile::exists(QFile::decodeName(path))) return std::nullopt;
  std::string error;
  std::optional<std::vector<BrowserCookie>> cookies = ReadBrowserCookieStore(path.toStdString(), &error);
  if (!cookies) std::fprintf(stderr, "polvane: the browser's logins cannot be read: %s\n", error.c_str());
  return cookies;
}

void ClearBrowserLogin(DownloadCommand& command, const QString& folder, const std::string& site) {
  // With no folder, or a folder that does not exist, nothing is cleared, but the message is still
  // shown.
  DownloadSession* session = folder.isEmpty() || !QDir(folder).exists() ? nullptr : command.Session();
  if (session != nullptr) session->ClearCookies(site);
  ShowMessage(site.empty() ? Utf8ToGbk("已清除所有网站的登录信息。")
                           : Utf8ToGbk("已清除 " + site + " 的登录信息。"));
}
