// The cookies that the program's browser engine keeps on disk: the SQLite
// file "Cookies" in its profile folder, read without starting the engine.
// The engine writes what changed there now and then and when it ends, so
// while it runs this is the state at its start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "login/site_cookies.h"

// The name of the store's file in the profile folder.
inline constexpr char kBrowserCookieFile[] = "Cookies";

// Every cookie in the store at `path`, opened read-only. A cookie that the
// engine keeps encrypted is left out (this engine keeps none so). An empty
// list when there is no file; nothing when the file cannot be opened or
// read as a cookie store, and `error`, when given, then says why in English.
std::optional<std::vector<BrowserCookie>> ReadBrowserCookieStore(const std::string& path,
                                                                 std::string* error = nullptr);
