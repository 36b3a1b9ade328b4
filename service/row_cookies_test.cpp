/*
 * Checks KeepLoginWhereItBelongs against a table of items: each row gets the same Cookie line,
 * holding the six login cookies plus one the site set ("site=x"), is filtered at a fixed time, and
 * is compared with what is left. One login list thus covers host, subdomain, path, secure and
 * expiry rules in a single loop.
 */
#include "service/row_cookies.h"

#include <gtest/gtest.h>

namespace {

// The cookie "old" expires at kNow - 1, one second before this clock, so no row keeps it; the rows
// treat expiry 0 as not expiring, since "wide" stays.
constexpr long long kNow = 1700000000;

MediaItem Item(std::string url, std::vector<std::string> fragments = {}, std::string manifest = {}) {
  MediaItem item;
  item.url = std::move(url);
  item.fragments = std::move(fragments);
  item.manifestUrl = std::move(manifest);
  return item;
}

// "(none)" marks a removed Cookie header, so a dropped line is told apart from one that kept some
// cookies.
std::string CookieOf(const MediaItem& item) {
  for (const HeaderField& field : item.headers) {
    if (field.name == "Cookie") return field.value;
  }
  return "(none)";
}

TEST(KeepLoginWhereItBelongs, ARowOnAnotherHostGetsNoCookie) {
  const std::vector<NetscapeCookie> login = {
      {"127.0.0.1", false, "/", false, 0, "session", "s1"},
      {"example.com", true, "/", false, 0, "wide", "w1"},
      {"example.com", false, "/", false, 0, "narrow", "n1"},
      {"example.com", true, "/", true, 0, "tls", "t1"},
      {"example.com", true, "/", false, kNow - 1, "old", "o1"},
      {"example.com", true, "/members", false, 0, "deep", "d1"},
  };
  // Traced for "the domain over http": wide stays (shared, host equals domain), narrow stays
  // (exact host), tls drops (http), deep drops (/v.mp4 is not under /members), session drops
  // (other host), and site=x stays because the only address is its own host.
  const std::string all = "session=s1; wide=w1; narrow=n1; tls=t1; old=o1; deep=d1; site=x";
  const struct {
    const char* name;
    MediaItem item;
    std::string cookie;
  } rows[] = {
      {"the login's own host", Item("http://127.0.0.1:8000/members/video.mp4"), "session=s1; site=x"},
      {"another host", Item("http://127.0.0.2:8000/members/video.mp4"), "site=x"},
      {"localhost is another host", Item("http://localhost:8000/v.mp4"), "site=x"},
      {"a subdomain over https", Item("https://cdn.example.com/members/v.mp4"), "wide=w1; tls=t1; deep=d1; site=x"},
      {"the domain over http", Item("http://example.com/v.mp4"), "wide=w1; narrow=n1; site=x"},
      {"a look-alike", Item("http://badexample.com/members/v.mp4"), "site=x"},
      {"fragments on two hosts",
       Item("https://example.com/members/1.ts", {"https://example.com/members/1.ts", "https://other.example.net/2.ts"}),
       "(none)"},
      {"a playlist on another host", Item("https://a.example.com/members/1.ts", {}, "https://elsewhere.net/p.m3u8"),
       "(none)"},
  };
  // Rows with fragments or a playlist on a second host lose everything: site=x fails the other
  // host and each login cookie fails at least one address, so the emptied line goes.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<MediaItem> items = {row.item};
    // User-Agent is put first so the check below shows the header in front of Cookie is left in
    // place.
    items[0].headers = {{"User-Agent", "u"}, {"Cookie", all}};
    KeepLoginWhereItBelongs(items, login, kNow);
    EXPECT_EQ(CookieOf(items[0]), row.cookie);
    EXPECT_EQ(items[0].headers.front().name, "User-Agent");
  }
}

}  // namespace
