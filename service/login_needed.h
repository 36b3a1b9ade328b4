// Telling from the extractor's error that the site wants a signed-in visitor.
#pragma once

#include <string_view>

// The title of an answer whose site asked for a login (UTF-8).
inline constexpr std::string_view kLoginNeededTitle = "需要登录：请先用“登录网站…”登录";

// True when the extractor's last error line says the page needs a login: it
// speaks of logging or signing in, registered users, members only, or
// "--cookies", or the site answered HTTP 401. Any case; the addresses the
// line names are not read.
bool AsksForLogin(std::string_view errorLine);
