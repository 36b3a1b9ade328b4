// What an analysis carries of the user's login, by where the user said the
// login comes from ("登录信息来自").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_access.h"
#include "login/cookie_file.h"
#include "login/site_cookies.h"

// The login sources, as kept in the settings.
inline constexpr std::string_view kOwnBrowserSource = "polvane";
inline constexpr std::string_view kNoLoginSource = "none";

// True for a source the program offers: kOwnBrowserSource, kNoLoginSource,
// "firefox", "chrome", "chromium" or "edge".
bool IsKnownLoginSource(std::string_view source);

// An analysis's access and the cookie file it names, which is removed when
// this goes.
struct PreparedLogin {
  AnalysisAccess access;
  std::unique_ptr<CookieFile> file;
  // Why the login could not go with the analysis (English, no cookie in it);
  // empty when nothing went wrong.
  std::string problem;
};

// The login for an analysis of `address` from `source`:
//  - kOwnBrowserSource: the cookies of `browserCookies` (the program's
//    browser's, null when it has none) that belong to the address's site and
//    have not expired by `now`, in a private file in `folder`; none: nothing.
//  - kNoLoginSource or an unknown source: nothing.
//  - another browser: its name, for the extractor to read the login itself.
// A cookie that cannot be written or a file that cannot be made leaves the
// access empty and says why in `problem`.
PreparedLogin PrepareLogin(std::string_view source, std::string_view address,
                           const std::vector<BrowserCookie>* browserCookies, std::int64_t now,
                           const std::string& folder);
