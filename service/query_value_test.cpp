/*
 * Checks QueryValue against a table of targets: hex decoding in either case, bytes kept literally,
 * malformed escapes, empty values, absent keys and duplicate keys.
 */
#include "service/query_value.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace {

TEST(QueryValue, DecodesTheKeysValueToBytes) {
  struct Case {
    const char* name;
    std::string target;
    std::string key;
    std::optional<std::string> value;
  };
  // Each row names a target, the key to read and the expected value; std::nullopt marks a key that
  // must be reported absent, which differs from the empty string of "kw=".
  const Case cases[] = {
      {"every byte encoded", "/parse.php?flag=&format=&kw=%61%62%63", "kw", "abc"},
      {"gbk bytes", "/parse.php?flag=&format=&kw=%CA%D3%C6%B5", "kw", Gbk("视频")},
      {"lower-case hex", "/p?kw=%ca%d3", "kw", std::string("\xCA\xD3")},
      {"plain bytes kept", "/p?kw=http://a/b", "kw", "http://a/b"},
      {"plus stays", "/p?kw=a+b", "kw", "a+b"},
      {"lone percent", "/p?kw=50%", "kw", "50%"},
      {"bad hex", "/p?kw=%G1x", "kw", "%G1x"},
      {"zero byte", "/p?kw=a%00b", "kw", std::string("a\0b", 3)},
      {"empty value", "/p?flag=&format=&kw=", "kw", ""},
      {"format empty", "/p?flag=&format=&kw=x", "format", ""},
      {"format given", "/p?format=bv%2Bba&kw=x", "format", "bv+ba"},
      {"key missing", "/p?flag=&format=", "kw", std::nullopt},
      {"no query", "/p", "kw", std::nullopt},
      {"first wins", "/p?kw=1&kw=2", "kw", "1"},
      {"key as suffix does not count", "/p?xkw=1", "kw", std::nullopt},
      {"key without equals", "/p?kw", "kw", ""},
  };
  // SCOPED_TRACE tags any failure with the row's name, so one loop still shows which case broke.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QueryValue(row.target, row.key), row.value);
  }
}

}  // namespace
