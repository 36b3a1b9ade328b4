/*
 * Checks WebAddressIn against a table of texts. Each row names its case, and SCOPED_TRACE attaches
 * that name to any failing expectation, so one loop reports each row on its own.
 */
#include "app/main_window/web_address.h"

#include <gtest/gtest.h>

namespace {

TEST(WebAddressIn, TakesOneHttpOrHttpsAddressAndNothingElse) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> address;
  };
  // Accepted rows expect the trimmed text with the scheme's case kept. Refused rows cover other
  // schemes, a missing host, words around the address, an inner newline, and empty or blank-only
  // text.
  const std::vector<Row> rows = {
      {"http", "http://v.example/watch?id=1", "http://v.example/watch?id=1"},
      {"https", "https://v.example/a", "https://v.example/a"},
      {"blanks around are left out", "  https://v.example/a\r\n", "https://v.example/a"},
      {"the scheme in capitals", "HTTPS://v.example/", "HTTPS://v.example/"},
      {"a host and nothing more", "http://v", "http://v"},
      {"another scheme", "ftp://v.example/a", std::nullopt},
      {"a file", "file:///home/u/a.mp4", std::nullopt},
      {"javascript", "javascript:alert(1)", std::nullopt},
      {"no host", "http://", std::nullopt},
      {"no host before the path", "http:///a", std::nullopt},
      {"words before", "see http://v.example/", std::nullopt},
      {"words after", "http://v.example/ is good", std::nullopt},
      {"two lines", "http://a/\nhttp://b/", std::nullopt},
      {"plain words", "hello", std::nullopt},
      {"empty", "", std::nullopt},
      {"blanks", " \n ", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WebAddressIn(row.text), row.address);
  }
}

}  // namespace
