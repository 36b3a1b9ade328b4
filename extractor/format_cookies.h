// The cookies the extractor gives a format in its "cookies" field: a
// Set-Cookie-like list ("a=1; Domain=.example.com; Path=/; Secure;
// Expires=1767225600; b=2; Domain=cdn.example.net"), made into the Cookie
// line of the requests that may carry them, and of no others.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FormatCookie {
  std::string name;
  std::string value;                // as written (perhaps quoted)
  std::string domain;               // lower case, leading "." removed; empty: the format's own host
  std::string path;                 // empty: any path
  bool secure = false;              // only over https
  std::optional<long long> expires;  // seconds since 1970; nothing: no end
};

// Reads the list. Attributes (Domain, Path, Secure, Expires, Max-Age,
// Version, HttpOnly, SameSite, in any case) belong to the cookie before
// them; any other "name=value" starts a new cookie. Pieces that are neither,
// and attributes before the first cookie, are skipped. Never fails: garbage
// gives fewer cookies.
std::vector<FormatCookie> ReadFormatCookies(std::string_view field);

// The host of an http or https address in lower case, without port or
// brackets; empty when the address is not one or names user information
// (whose host readers split differently).
std::string CookieHostOf(std::string_view address);

// The Cookie line's value ("a=1; b=2") for a row whose requests go to every
// one of `addresses`: the cookies that each of them may carry. An address
// may carry a cookie when its host is the cookie's domain or ends in
// "." + domain (an IP address only the same one; a cookie without Domain
// belongs to `ownHost` alone), its path lies under the cookie's Path, it is
// https when the cookie is Secure, and the cookie has not expired at `now`
// (seconds since 1970). Empty when none may; a malformed address carries none.
std::string CookieLineFor(const std::vector<FormatCookie>& cookies, const std::vector<std::string>& addresses,
                          std::string_view ownHost, long long now);
