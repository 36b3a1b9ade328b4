// The cookies of one site, picked out of a browser's cookie store: the site
// is the registrable domain of a page's host (by the public suffix list), so
// a login on www.example.co.uk counts for video.example.co.uk too, but never
// for another site under co.uk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One cookie as a browser keeps it.
struct BrowserCookie {
  // ".example.com" for a cookie sent to the domain and its subdomains; a bare
  // host ("www.example.com") for a host-only cookie.
  std::string domain;
  std::string path = "/";
  bool secure = false;
  bool httpOnly = false;
  // Seconds since 1970; 0 for a cookie that lasts as long as the browser.
  std::int64_t expires = 0;
  std::string name;
  std::string value;
};

// The site of `host` (any case, an optional trailing dot): its registrable
// domain in lower case ("bbc.co.uk" for "WWW.BBC.CO.UK"); the host itself
// for an IP address, a bracketed IPv6 address, or a name with no registrable
// domain (such as "localhost"). Empty for an empty host.
std::string SiteOfHost(std::string_view host);

// The site of a web address's host ("https://user@www.example.co.uk:8080/a"
// gives "example.co.uk"); empty when the address has no "scheme://" or no
// host.
std::string SiteOfAddress(std::string_view address);

// True when the cookie's domain is `site` or lies below it; only `site`
// itself for an IP address or a public suffix.
bool CookieBelongsToSite(const BrowserCookie& cookie, std::string_view site);

// The cookies of `cookies` that belong to `site` (see SiteOfHost), in their
// order, less those that expired before `now` (seconds since 1970). Empty
// when the site is empty.
std::vector<BrowserCookie> SiteCookies(const std::vector<BrowserCookie>& cookies, std::string_view site,
                                       std::int64_t now);
