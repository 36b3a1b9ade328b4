// The program's side of the login kept in its own browser: where the
// browser keeps it, reading its cookies for an analysis, and clearing them.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "login/site_cookies.h"

class DownloadCommand;

// The folder of the browser's profile: $XDG_DATA_HOME/polvane/browser/ (by
// default ~/.local/share/polvane/browser/); empty when the user has no home.
QString BrowserProfileFolder();

// Every cookie the browser of `command` keeps in its profile `folder`: its
// own copy once it runs, else (not starting it for this) what its store on
// disk holds. Nothing when no store exists (no login was ever made) or it
// cannot be read (a line on standard error says why).
std::optional<std::vector<BrowserCookie>> ReadBrowserCookies(DownloadCommand& command, const QString& folder);

// Removes the browser's cookies of `site` (every site's when empty) and
// says so in a message; starts the browser when it has a profile folder.
void ClearBrowserLogin(DownloadCommand& command, const QString& folder, const std::string& site);
