/*
 * Checks that folding changes only A-Z and that prefix and header-name comparisons ignore case,
 * through a table where each row gives both expected results.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLowerText("Content-Type: VIDEO/MP4"), "content-type: video/mp4");
  // The bytes next to the letter ranges, @ [ ` {, stay unchanged, as do bytes of 0x80 and above.
  EXPECT_EQ(AsciiLowerText("\xC4\xE3\xBA\xC3 AZ az @[`{"), "\xC4\xE3\xBA\xC3 az az @[`{");  // GBK bytes stay
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiLower('\xC1'), '\xC1');
}

TEST(Ascii, ComparesPrefixesAndHeaderNamesWithoutCase) {
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view prefix;
    bool startsWith;
    bool isHeader;  // text is a header line named prefix
  };
  // An empty prefix starts any text but cannot name a header, because the byte after the name must
  // be a colon; "Referer" with no colon fails for the same reason.
  const std::vector<Row> rows = {
      {"same case", "Referer: x", "Referer", true, true},
      {"other case", "REFERER: x", "referer", true, true},
      {"a longer name", "Referer-Policy: x", "Referer", true, false},
      {"no colon", "Referer", "Referer", true, false},
      {"shorter than the prefix", "Ref", "Referer", false, false},
      {"another name", "Accept: x", "Referer", false, false},
      {"file scheme", "FILE:///a", "file:", true, false},
      {"empty prefix", "x", "", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StartsWithNoCase(row.text, row.prefix), row.startsWith);
    EXPECT_EQ(IsHeaderNamed(row.text, row.prefix), row.isHeader);
  }
}

}  // namespace
