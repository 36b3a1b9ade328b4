/*
 * Checks ReadNetscapeCookies on one well-formed file and on each kind of refused text, matching a
 * fragment of the problem message for each refusal.
 */
#include "analysis/netscape_cookies.h"

#include <gtest/gtest.h>

namespace {

TEST(NetscapeCookies, ReadsEveryCookieLine) {
  std::string problem;
  // The comment line and the empty second line are skipped, CRLF endings lose their CR, and the
  // "#HttpOnly_" line is kept, so exactly two cookies come back.
  const auto cookies = ReadNetscapeCookies(
      "# Netscape HTTP Cookie File\r\n"
      "\n"
      "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t5b37\r\n"
      ".Example.COM\tTRUE\t/v\tTRUE\t1767225600\tid\t\n",
      problem);
  ASSERT_TRUE(cookies) << problem;
  ASSERT_EQ(cookies->size(), 2u);
  EXPECT_EQ((*cookies)[0].domain, "127.0.0.1");
  EXPECT_FALSE((*cookies)[0].subdomains);
  EXPECT_EQ((*cookies)[0].name, "session");
  EXPECT_EQ((*cookies)[0].value, "5b37");
  EXPECT_EQ((*cookies)[1].domain, "example.com");
  EXPECT_TRUE((*cookies)[1].subdomains);
  EXPECT_EQ((*cookies)[1].path, "/v");
  EXPECT_TRUE((*cookies)[1].secure);
  EXPECT_EQ((*cookies)[1].expires, 1767225600);
  // The tab before the final newline makes an empty seventh field, so the value is empty rather
  // than the line being refused.
  EXPECT_EQ((*cookies)[1].value, "");
}

TEST(NetscapeCookies, SaysWhichLineIsNotOne) {
  const struct {
    const char* name;
    std::string text;
    const char* said;
  } rows[] = {
      {"json", "[{\"name\": \"a\"}]\n", "line 1 is not a cookie"},
      {"six fields", "# c\nh\tFALSE\t/\tFALSE\t0\tname\n", "line 2 is not a cookie"},
      {"no domain", "\tFALSE\t/\tFALSE\t0\tn\tv\n", "line 1 names no domain"},
      {"no name", "h\tFALSE\t/\tFALSE\t0\t\tv\n", "line 1 names no domain or no cookie"},
      {"a word for a time", "h\tFALSE\t/\tFALSE\tsoon\tn\tv\n", "line 1 gives no number"},
      {"a zero byte", std::string("h\tFALSE\t/\tFALSE\t0\tn\tv") + std::string(1, '\0'), "zero byte"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string problem;
    EXPECT_FALSE(ReadNetscapeCookies(row.text, problem));
    EXPECT_NE(problem.find(row.said), std::string::npos) << problem;
  }
}

}  // namespace
