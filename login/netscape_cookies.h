// The Netscape cookie file that the extractor reads: one line a cookie,
// seven fields apart by tabs (domain, whether subdomains share it, path,
// secure, expiry, name, value), "#HttpOnly_" before the domain of a cookie
// that scripts may not read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "login/site_cookies.h"

// The file's text, with its header line; a host-only cookie's domain is
// written bare with FALSE, a domain cookie's with its leading dot and TRUE.
// Nothing when a cookie cannot be written (a field holds a tab, a line end
// or another control character, the name or the domain is empty); `error`,
// when given, then says which cookie (by its domain and name, never its
// value) and why, in English.
std::optional<std::string> NetscapeCookieText(const std::vector<BrowserCookie>& cookies,
                                              std::string* error = nullptr);
