/*
 * Checks reading and the carrying rules through the public functions, with a fixed `now` so that
 * expiry cases do not depend on the clock.
 */
#include "extractor/format_cookies.h"

#include <gtest/gtest.h>

namespace {

// Lies between the 1700000000 and 1900000000 expiries used below, so the "expired" and "not
// expired" rows fall on either side.
constexpr long long kNow = 1800000000;  // 2027-01-15

TEST(FormatCookies, ReadsEachCookieWithItsAttributes) {
  // The field covers several cases: Domain case-folding with its leading dot, a quoted value kept
  // byte for byte, attributes with no effect (HttpOnly, Version), and a piece without '=' that
  // drops the attribute after it.
  const std::vector<FormatCookie> cookies = ReadFormatCookies(
      "sid=abc; Domain=.Example.com; Path=/v; Secure; Expires=1900000000; "
      "lang=\"z\\073h\"; Domain=cdn.example.net; Path=/; HttpOnly; Version=0; "
      "bare; Domain=evil.test; tail=1");
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0].name, "sid");
  EXPECT_EQ(cookies[0].value, "abc");
  EXPECT_EQ(cookies[0].domain, "example.com");
  EXPECT_EQ(cookies[0].path, "/v");
  EXPECT_TRUE(cookies[0].secure);
  EXPECT_EQ(cookies[0].expires, 1900000000);
  EXPECT_EQ(cookies[1].value, "\"z\\073h\"");
  EXPECT_EQ(cookies[1].domain, "cdn.example.net");
  EXPECT_FALSE(cookies[1].secure);
  EXPECT_FALSE(cookies[1].expires);
  // "bare" is no cookie: the Domain after it belongs to nothing.
  EXPECT_EQ(cookies[2].name, "tail");
  EXPECT_EQ(cookies[2].domain, "");
  EXPECT_TRUE(ReadFormatCookies("").empty());
  // Attributes and empty pieces with no cookie before them give no cookies at all.
  EXPECT_TRUE(ReadFormatCookies("; Domain=x; ;Secure").empty());
}

TEST(FormatCookies, GoOnlyToTheAddressesTheyBelongTo) {
  const struct {
    const char* name;
    std::string field;
    std::vector<std::string> addresses;
    std::string ownHost;
    std::string line;
  } cases[] = {
      {"the domain itself", "a=1; Domain=.example.com", {"https://example.com/v.mp4"}, "other.test", "a=1"},
      {"a subdomain", "a=1; Domain=.example.com", {"https://rr3.cdn.Example.COM:8443/v.mp4"}, "", "a=1"},
      {"another site", "a=1; Domain=.example.com", {"https://example.com.evil.test/v.mp4"}, "", ""},
      {"a name that only ends alike", "a=1; Domain=example.com", {"https://badexample.com/v.mp4"}, "", ""},
      {"a parent domain", "a=1; Domain=cdn.example.com", {"https://example.com/v.mp4"}, "", ""},
      {"no Domain: the format's own host", "a=1", {"https://media.example.com/v"}, "media.example.com", "a=1"},
      {"no Domain: not a subdomain of it", "a=1", {"https://x.media.example.com/v"}, "media.example.com", ""},
      {"no Domain and no own host", "a=1", {"https://media.example.com/v"}, "", ""},
      {"an IP address only itself", "a=1; Domain=0.0.1", {"http://127.0.0.1/v"}, "", ""},
      {"the same IP address", "a=1; Domain=127.0.0.1", {"http://127.0.0.1:8080/v"}, "", "a=1"},
      {"Secure over http", "a=1; Domain=example.com; Secure", {"http://example.com/v"}, "", ""},
      {"Secure over https", "a=1; Domain=example.com; Secure", {"https://example.com/v"}, "", "a=1"},
      {"under its path", "a=1; Domain=example.com; Path=/media", {"https://example.com/media/v?x=/"}, "", "a=1"},
      {"beside its path", "a=1; Domain=example.com; Path=/media", {"https://example.com/mediax/v"}, "", ""},
      {"expired", "a=1; Domain=example.com; Expires=1700000000", {"https://example.com/v"}, "", ""},
      {"not expired", "a=1; Domain=example.com; Expires=1900000000", {"https://example.com/v"}, "", "a=1"},
      {"several, each to its own host",
       "a=1; Domain=.example.com; b=2; Domain=.cdn.test; c=3; Domain=example.com",
       {"https://www.example.com/v"},
       "",
       "a=1; c=3"},
      {"every address of the row must match",
       "a=1; Domain=example.com; b=2; Domain=other.test",
       {"https://example.com/m.mpd", "https://s1.example.com/seg1", "https://other.test/seg2"},
       "",
       ""},
      {"user information in the address", "a=1; Domain=example.com", {"https://example.com@evil.test/v"}, "", ""},
      {"not http", "a=1; Domain=example.com", {"ftp://example.com/v"}, "", ""},
      {"no address", "a=1; Domain=example.com", {}, "", ""},
  };
  for (const auto& row : cases) {
    // Labels any failure with the row's name.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CookieLineFor(ReadFormatCookies(row.field), row.addresses, row.ownHost, kNow), row.line);
  }
}

}  // namespace
