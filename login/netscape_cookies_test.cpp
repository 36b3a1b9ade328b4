/*
 * Checks the exact line written for each kind of cookie, the refusal of any cookie that would
 * break the format, the header-only text for no cookies, and a round trip through
 * ReadNetscapeCookies from analysis/netscape_cookies.h.
 */
#include "login/netscape_cookies.h"

#include <gtest/gtest.h>

#include "analysis/netscape_cookies.h"

namespace {

TEST(NetscapeCookieText, WritesEachKindOfCookieAsTheExtractorReadsIt) {
  struct Row {
    const char* name;
    BrowserCookie cookie;
    const char* line;
  };
  // A leading dot gives TRUE and is kept in the domain. httpOnly only adds the "#HttpOnly_"
  // prefix, and secure stays its own field. An empty path comes out as "/". The value is the last
  // field, so spaces, quotes, '=' and ';' in it are written as they are.
  const Row rows[] = {
      {"a domain cookie", {".example.com", "/", false, false, 1767225600, "sid", "abc"},
       ".example.com\tTRUE\t/\tFALSE\t1767225600\tsid\tabc\n"},
      {"a host-only cookie", {"www.example.com", "/", false, false, 1767225600, "sid", "abc"},
       "www.example.com\tFALSE\t/\tFALSE\t1767225600\tsid\tabc\n"},
      {"secure, on a path", {".example.com", "/members", true, false, 1, "s", "1"},
       ".example.com\tTRUE\t/members\tTRUE\t1\ts\t1\n"},
      {"scripts may not read it", {"example.com", "/", true, true, 5, "h", "x"},
       "#HttpOnly_example.com\tFALSE\t/\tTRUE\t5\th\tx\n"},
      {"a session cookie", {"example.com", "/", false, false, 0, "s", "v"}, "example.com\tFALSE\t/\tFALSE\t0\ts\tv\n"},
      {"an empty path and an empty value", {"example.com", "", false, false, 0, "s", ""},
       "example.com\tFALSE\t/\tFALSE\t0\ts\t\n"},
      {"spaces and quotes in the value", {"example.com", "/", false, false, 0, "s", "\"a b=c;\""},
       "example.com\tFALSE\t/\tFALSE\t0\ts\t\"a b=c;\"\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row's cookie is passed alone, so the text is the header followed by exactly that one
    // line.
    const std::optional<std::string> text = NetscapeCookieText({row.cookie});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, std::string("# Netscape HTTP Cookie File\n") + row.line);
  }
}

TEST(NetscapeCookieText, RefusesACookieThatWouldBreakItsLine) {
  struct Row {
    const char* name;
    BrowserCookie cookie;
  };
  // Each row breaks one rule Problem checks: a tab, line feed or carriage return in some field, or
  // an empty name or domain.
  const Row rows[] = {
      {"a tab in the value", {".example.com", "/", false, false, 0, "s", "a\tb"}},
      {"a line end in the value", {".example.com", "/", false, false, 0, "s", "a\nb"}},
      {"a carriage return in the value", {".example.com", "/", false, false, 0, "s", "a\rb"}},
      {"a tab in the name", {".example.com", "/", false, false, 0, "s\tt", "v"}},
      {"a line end in the path", {".example.com", "/a\n", false, false, 0, "s", "v"}},
      {"a line end in the domain", {"example.com\nevil.com", "/", false, false, 0, "s", "v"}},
      {"no name", {".example.com", "/", false, false, 0, "", "v"}},
      {"no domain", {"", "/", false, false, 0, "s", "v"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const BrowserCookie good{".example.com", "/", false, false, 0, "good", "1"};
    // The good cookie comes first, which shows that a later bad cookie still voids the whole text
    // rather than leaving a partial one.
    EXPECT_FALSE(NetscapeCookieText({good, row.cookie}, &error).has_value());
    // Of all the rows, only the first has the value "a\tb", so for that row the check below shows
    // the reason leaves the value out.
    EXPECT_FALSE(error.empty());
    // The reason names the cookie, never its value.
    EXPECT_EQ(error.find("a\tb"), std::string::npos);
  }
}

TEST(NetscapeCookieText, NoCookiesIsTheHeaderAlone) {
  // The header line is written even when there are no cookies.
  EXPECT_EQ(NetscapeCookieText({}), std::optional<std::string>("# Netscape HTTP Cookie File\n"));
}

TEST(NetscapeCookieText, IsReadBackAsWrittenByTheServicesReader) {
  // The third cookie is host-only on an IP address and httpOnly, so the reader must take off the
  // "#HttpOnly_" prefix to give back the bare domain.
  const std::vector<BrowserCookie> cookies = {
      {".example.com", "/", true, true, 1767225600, "sid", "abc"},
      {"www.example.com", "/members", false, false, 0, "host", "a b=c;"},
      {"127.0.0.1", "/", false, true, 0, "session", ""},
  };
  const std::optional<std::string> text = NetscapeCookieText(cookies);
  ASSERT_TRUE(text.has_value());
  std::string problem;
  const std::optional<std::vector<NetscapeCookie>> read = ReadNetscapeCookies(*text, problem);
  ASSERT_TRUE(read.has_value()) << problem;
  ASSERT_EQ(read->size(), cookies.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    SCOPED_TRACE(cookies[i].name);
    const NetscapeCookie& back = (*read)[i];
    // The reader gives the domain without its leading dot and reports the dot as the subdomains
    // flag: ".example.com" reads back as "example.com" with subdomains true.
    const std::string bare = cookies[i].domain[0] == '.' ? cookies[i].domain.substr(1) : cookies[i].domain;
    EXPECT_EQ(back.domain, bare);
    EXPECT_EQ(back.subdomains, cookies[i].domain[0] == '.');
    EXPECT_EQ(back.path, cookies[i].path);
    EXPECT_EQ(back.secure, cookies[i].secure);
    EXPECT_EQ(back.expires, cookies[i].expires);
    EXPECT_EQ(back.name, cookies[i].name);
    EXPECT_EQ(back.value, cookies[i].value);
  }
}

}  // namespace
