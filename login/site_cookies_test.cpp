/*
 * Tests how sites are found from hosts and addresses, and which stored cookies count for a site,
 * covering public suffixes, IP addresses, letter case and expiry.
 */
#include "login/site_cookies.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteOfHost, IsTheRegistrableDomainOrTheHostItself) {
  struct Row {
    const char* name;
    const char* host;
    const char* site;
  };
  // "co.uk" and "localhost" have no registrable domain, so the host itself comes back; "[::1]"
  // keeps its brackets.
  const Row rows[] = {
      {"a plain domain", "www.example.com", "example.com"},
      {"the domain itself", "example.com", "example.com"},
      {"under a two-part public suffix", "news.bbc.co.uk", "bbc.co.uk"},
      {"deep below one", "a.b.c.example.co.uk", "example.co.uk"},
      {"upper case and a trailing dot", "WWW.Example.COM.", "example.com"},
      {"a public suffix alone", "co.uk", "co.uk"},
      {"an IPv4 address", "127.0.0.1", "127.0.0.1"},
      {"an IPv6 address", "[::1]", "[::1]"},
      {"a name without a suffix", "localhost", "localhost"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SiteOfHost(row.host), row.site);
  }
}

TEST(SiteOfAddress, IsTheSiteOfTheHostWithoutUserOrPort) {
  struct Row {
    const char* name;
    const char* address;
    const char* site;
  };
  const Row rows[] = {
      {"plain", "https://www.example.com/watch?v=1", "example.com"},
      {"user and port", "http://me:pw@Video.Example.co.uk:8080/a", "example.co.uk"},
      {"no path", "http://127.0.0.1:4321", "127.0.0.1"},
      {"query right after the host", "https://example.com?x=a@b.org", "example.com"},
      {"IPv6", "http://[::1]:80/", "[::1]"},
      {"no scheme", "www.example.com/a", ""},
      {"no host", "https:///a", ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SiteOfAddress(row.address), row.site);
  }
}

// Builds a cookie with the value "v", the default path "/" and, unless an expiry is given, expiry
// 0, which SiteCookies never drops.
BrowserCookie Cookie(const char* domain, const char* name, std::int64_t expires = 0) {
  BrowserCookie cookie;
  cookie.domain = domain;
  cookie.name = name;
  cookie.value = "v";
  cookie.expires = expires;
  return cookie;
}

TEST(SiteCookies, TakesTheSiteAndItsSubdomainsOnly) {
  // Expiries 999 and 1001 fall on either side of the time 1000 used below; every other cookie is a
  // session cookie.
  const std::vector<BrowserCookie> store = {
      Cookie(".example.co.uk", "domain"),
      Cookie("www.example.co.uk", "host-only on the page's host"),
      Cookie("video.example.co.uk", "host-only on a sibling"),
      Cookie("example.co.uk", "host-only on the site"),
      Cookie(".co.uk", "on the public suffix"),
      Cookie("other.co.uk", "another site under the suffix"),
      Cookie("badexample.co.uk", "a name that merely ends alike"),
      Cookie(".example.co.uk.evil.com", "a name that merely starts alike"),
      Cookie(".EXAMPLE.CO.UK", "upper case"),
      Cookie(".example.co.uk", "expired", 999),
      Cookie(".example.co.uk", "not yet expired", 1001),
  };
  struct Row {
    const char* name;
    const char* host;
    std::vector<std::string> names;
  };
  // From www the site is "example.co.uk", and cookies are matched by site, not by host, so
  // host-only cookies on siblings and on the site itself count. ".co.uk" and "other.co.uk" are
  // other sites. On "other.co.uk" only its own cookie fits. On "co.uk" only the cookie on the
  // suffix itself fits, because nothing may lie below a public suffix.
  const Row rows[] = {
      {"a page on www",
       "www.example.co.uk",
       {"domain", "host-only on the page's host", "host-only on a sibling", "host-only on the site", "upper case",
        "not yet expired"}},
      {"a page on another site", "other.co.uk", {"another site under the suffix"}},
      {"a page on the suffix", "co.uk", {"on the public suffix"}},
      {"no host", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> names;
    for (const BrowserCookie& cookie : SiteCookies(store, SiteOfHost(row.host), 1000)) names.push_back(cookie.name);
    EXPECT_EQ(names, row.names);
  }
}

TEST(SiteCookies, AnAddressSiteTakesOnlyItsOwnCookies) {
  // ".0.0.1" ends the same way as the address after its dot, but matching below a site never
  // applies to an address.
  const std::vector<BrowserCookie> store = {Cookie("127.0.0.1", "here"), Cookie("10.0.0.1", "elsewhere"),
                                            Cookie(".0.0.1", "a suffix of the address")};
  // Time 0 drops nothing here, since every cookie has expiry 0.
  const std::vector<BrowserCookie> picked = SiteCookies(store, SiteOfHost("127.0.0.1"), 0);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].name, "here");
}

}  // namespace
