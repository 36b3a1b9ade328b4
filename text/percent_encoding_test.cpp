/*
 * Checks PercentEncode under three keep rules, and PercentDecode together with IsPercentEncoded on
 * well-formed and malformed escapes. The last test encodes all 256 bytes and requires the result
 * to pass the check and to decode back to the input.
 */
#include "text/percent_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Escapes every byte, letters included.
bool KeepNothing(unsigned char) { return false; }
// Keeps 0x21 to 0x7E. Space, 0x7F and high bytes are escaped, but "%" passes as itself, so the
// output need not decode back.
bool KeepPrintable(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

TEST(PercentEncoding, EncodesWhatTheRuleDoesNotKeep) {
  struct Row {
    const char* name;
    std::string bytes;
    KeepByte keep;
    std::string encoded;
  };
  const std::vector<Row> rows = {
      {"unreserved stay", "Az09-._~", IsUnreservedByte, "Az09-._~"},
      {"the rest as capitals", "a b/%\n\xD6\xD0", IsUnreservedByte, "a%20b%2F%25%0A%D6%D0"},
      {"every byte", "a/", KeepNothing, "%61%2F"},
      {"printable stay", "a b\x7F\xFF%", KeepPrintable, "a%20b%7F%FF%"},
      {"a zero byte", std::string("\0", 1), IsUnreservedByte, "%00"},
      {"empty", "", IsUnreservedByte, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PercentEncode(row.bytes, row.keep), row.encoded);
  }
  EXPECT_EQ(PercentByte(0x0A), "%0A");
  EXPECT_EQ(PercentByte(0xFF), "%FF");
}

TEST(PercentEncoding, DecodesEveryEscapeAndLeavesTheRest) {
  struct Row {
    const char* name;
    std::string text;
    std::string decoded;
    bool strictlyEncoded;  // IsPercentEncoded with the unreserved bytes
  };
  // PercentDecode leaves a lone or incomplete "%" and any unescaped byte as they are, while
  // IsPercentEncoded rejects all of them.
  const std::vector<Row> rows = {
      {"escapes of either case", "%d6%D0a", "\xD6\xD0" "a", true},
      {"a zero byte", "a%00b", std::string("a\0b", 3), true},
      {"a lone percent", "100%", "100%", false},
      {"one digit", "%4", "%4", false},
      {"not hex", "%G1x", "%G1x", false},
      {"a byte that should have been encoded", "a b", "a b", false},
      {"plain", "abc", "abc", true},
      {"empty", "", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PercentDecode(row.text), row.decoded);
    EXPECT_EQ(IsPercentEncoded(row.text, IsUnreservedByte), row.strictlyEncoded);
  }
}

TEST(PercentEncoding, RoundTripsEveryByte) {
  std::string all;
  // All 256 byte values, including zero and "%" itself.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string encoded = PercentEncode(all, IsUnreservedByte);
  EXPECT_TRUE(IsPercentEncoded(encoded, IsUnreservedByte));
  EXPECT_EQ(PercentDecode(encoded), all);
}

}  // namespace
