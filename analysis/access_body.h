// How an analysis's access (login and proxy) travels to the service: the
// body of a POST to the same query target that a plain analysis GETs,
// "cookies=C&browser=B&proxy=P", each value percent-encoded, each key left
// out when it carries nothing. C is the text of a Netscape cookie file, B is
// BROWSER[:PROFILE], P a proxy address. An analysis without access sends no
// body and stays a GET.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_access.h"

// The bytes of one cookie file that may travel; a larger file is refused.
inline constexpr std::size_t kCookieTextLimit = std::size_t{256} << 10;
// The bytes of a whole body the service reads; a longer one is refused.
inline constexpr std::size_t kAccessBodyLimit = std::size_t{1} << 20;

// What the body carries: the cookie file's text, not its path.
struct CarriedAccess {
  std::string cookies;  // a Netscape cookie file's text; empty: none
  std::string browser;  // BROWSER[:PROFILE]; empty: none
  std::string proxy;    // scheme://[user:password@]host:port; empty: none

  bool empty() const { return cookies.empty() && browser.empty() && proxy.empty(); }
  // True when it carries a login (cookies or a browser to take them from).
  bool login() const { return !cookies.empty() || !browser.empty(); }
};

// Reads `access`'s cookie file into what travels. Nothing, with `error` set
// (English, naming the file), when the file cannot be read or is larger than
// kCookieTextLimit.
std::optional<CarriedAccess> CarryAccess(const AnalysisAccess& access, std::string& error);

// Empty when the file at `path` can be carried: readable, at most
// kCookieTextLimit bytes, a Netscape cookie file. Otherwise why not
// (English, naming the file).
std::string CookieFileProblem(const std::string& path);

// The body for `carried`; empty when it carries nothing.
std::string AccessBody(const CarriedAccess& carried);

// Reads a body AccessBody wrote. Nothing when it is not one: longer than
// kAccessBodyLimit, a key other than cookies, browser and proxy, a key given
// twice, or a value that is not strictly percent-encoded.
std::optional<CarriedAccess> ReadAccessBody(std::string_view body);
