/*
 * Tests ReleaseSum on lists in the accepted forms and on near misses, and Sha256Hex on fixed
 * inputs and on bytes holding a zero.
 */
#include "extractor/release_sums.h"

#include <gtest/gtest.h>

namespace {

const std::string kSumA = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string kSumB = "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752";

TEST(ReleaseSums, FindsTheLineOfTheName) {
  struct Case {
    const char* name;
    std::string list;
    std::string file;
    std::string sum;  // empty: none
  };
  // A name is matched whole, so the row with a longer name is another file, and upper-case digits
  // come back in lower case.
  const Case cases[] = {
      {"text mode", kSumA + "  yt-dlp\n", "yt-dlp", kSumA},
      {"binary mode", kSumA + " *yt-dlp\n", "yt-dlp", kSumA},
      {"among others", kSumB + "  yt-dlp.exe\n" + kSumA + "  yt-dlp\n" + kSumB + "  yt-dlp_linux\n", "yt-dlp",
       kSumA},
      {"carriage returns", kSumB + "  x\r\n" + kSumA + "  yt-dlp\r\n", "yt-dlp", kSumA},
      {"no line break at the end", kSumA + "  yt-dlp", "yt-dlp", kSumA},
      {"upper case digits", "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08  yt-dlp\n", "yt-dlp",
       kSumA},
      {"a longer name is another file", kSumA + "  yt-dlp.tar.gz\n", "yt-dlp", ""},
      {"not listed", kSumA + "  yt-dlp.exe\n", "yt-dlp", ""},
      {"empty list", "", "yt-dlp", ""},
      {"an html page", "<html><body>Not Found</body></html>\n", "yt-dlp", ""},
      {"short sum", kSumA.substr(1) + "  yt-dlp\n", "yt-dlp", ""},
      {"not hex", std::string(64, 'g') + "  yt-dlp\n", "yt-dlp", ""},
      {"one blank only", kSumA + " yt-dlp\n", "yt-dlp", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReleaseSum(row.list, row.file), row.sum);
  }
}

TEST(ReleaseSums, HashesBytes) {
  // kSumA serves both as a list entry above and as the expected digest here.
  EXPECT_EQ(Sha256Hex("test"), kSumA);
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The input holds a zero byte, so these lines show the whole length is hashed: equal inputs
  // agree, and the three bytes differ from "a" alone.
  EXPECT_EQ(Sha256Hex(std::string("a\0b", 3)), Sha256Hex(std::string("a\0b", 3)));
  EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex("a"));
}

}  // namespace
