/*
 * Finds a page's site by the public suffix list and picks a cookie store's cookies for it.
 * SiteOfAddress cuts the host out of an address, and SiteOfHost lowercases it and reduces it to
 * its registrable domain. CookieBelongsToSite matches a cookie's domain against that site, and
 * SiteCookies adds an expiry filter on top. The lookups all share one list, loaded on first use.
 */
#include "login/site_cookies.h"

#include <libpsl.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is given an unsigned char, as the C library requires for bytes above 0x7f.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// An IPv4 address written as digits and dots, or an IPv6 one (it holds ':').
bool IsAddressLiteral(std::string_view host) {
  // Both callers pass a non-empty host, so front() always has a character. Any ':' marks IPv6
  // ("[::1]" has both marks), while digits and dots alone mark IPv4.
  if (host.find(':') != std::string_view::npos || host.front() == '[') return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// The list the system keeps up to date (the newer of it and the library's
// own), loaded once.
const psl_ctx_t* SuffixList() {
  // As a function-local static, psl_latest runs only once, on the first call, even with several
  // threads. If it fails, the library's built-in list is used instead.
  static psl_ctx_t* const latest = psl_latest(nullptr);
  return latest != nullptr ? latest : psl_builtin();
}

}  // namespace

std::string SiteOfHost(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::string();
  const std::string lower = Lower(host);
  if (IsAddressLiteral(lower)) return lower;
  const psl_ctx_t* list = SuffixList();
  const char* registrable = list != nullptr ? psl_registrable_domain(list, lower.c_str()) : nullptr;
  // A public suffix itself, or a name with no registrable domain, gets null here, so "co.uk" and
  // "localhost" come back as they are.
  return registrable != nullptr ? std::string(registrable) : lower;
}

std::string SiteOfAddress(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::string();
  std::string_view rest = address.substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // The brackets are kept, so "[::1]:80" gives "[::1]"; a missing ']' gives an empty site.
    return close == std::string_view::npos ? std::string() : SiteOfHost(rest.substr(0, close + 1));
  }
  return SiteOfHost(rest.substr(0, rest.find(':')));
}

bool CookieBelongsToSite(const BrowserCookie& cookie, std::string_view site) {
  if (site.empty()) return false;
  std::string domain = Lower(cookie.domain);
  if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  if (domain == site) return true;
  // An address, or a public suffix (a page on "co.uk" itself), has no
  // subdomains of its own: every other site lies below the suffix.
  if (IsAddressLiteral(site)) return false;
  const psl_ctx_t* list = SuffixList();
  const std::string lowerSite = Lower(site);
  // PSL_TYPE_NO_STAR_RULE keeps a name with no listed rule, such as "localhost", from counting as
  // a public suffix here.
  if (list != nullptr && psl_is_public_suffix2(list, lowerSite.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE)) {
    return false;
  }
  // The byte just before the site must be a dot: "video.example.co.uk" lies below "example.co.uk",
  // but "badexample.co.uk" does not.
  return domain.size() > site.size() && domain.ends_with(site) && domain[domain.size() - site.size() - 1] == '.';
}

std::vector<BrowserCookie> SiteCookies(const std::vector<BrowserCookie>& cookies, std::string_view site,
                                       std::int64_t now) {
  std::vector<BrowserCookie> picked;
  if (site.empty()) return picked;
  for (const BrowserCookie& cookie : cookies) {
    // A session cookie (expiry 0) is always kept, and so is one expiring exactly at `now`: with
    // now 1000, expiry 999 is dropped and 1000 is kept.
    if (cookie.expires != 0 && cookie.expires < now) continue;
    if (CookieBelongsToSite(cookie, site)) picked.push_back(cookie);
  }
  return picked;
}
