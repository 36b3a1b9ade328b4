/*
 * Checks where merged output goes. MergedFilePath takes its extension from the last dot anywhere
 * in the second row's path, JoinedFilePath from the last dot of the first row's file name, and
 * both add a slash to the run directory only when it lacks one.
 */
#include "merge/merged_name.h"

#include <gtest/gtest.h>

namespace {

// "合并后的视频." as the file system spells it (UTF-8).
const Path kName = "\xE5\x90\x88\xE5\xB9\xB6\xE5\x90\x8E\xE7\x9A\x84\xE8\xA7\x86\xE9\xA2\x91.";

TEST(MergedFilePath, TakesTheExtensionFromTheSecondRow) {
  const struct {
    std::vector<Path> rows;
    Path expected;
  } cases[] = {
      {{}, "/run/" + kName},
      {{"/v/one.mp4"}, "/run/" + kName},
      {{"/v/one.mp4", "/v/two.flv"}, "/run/" + kName + "flv"},
      {{"/v/one.mp4", "/v/two.flv", "/v/three.avi"}, "/run/" + kName + "flv"},
      {{"/v/one.mp4", "/v/clip.part1.MP4"}, "/run/" + kName + "MP4"},
      {{"/v/one.mp4", "/v/noextension"}, "/run/" + kName},
      {{"/v/one.mp4", "/v/ends.with.dot."}, "/run/" + kName},
      // The last dot of the whole path counts, as the rule is written.
      {{"/v/one.mp4", "/v.d/plain"}, "/run/" + kName + "d/plain"},
      // A UTF-8 name whose bytes could be misread as GBK pairs.
      {{"/a", "/\xE8\xA7\x86.ts"}, "/run/" + kName + "ts"},
  };
  for (const auto& c : cases) {
    // Several cases share a row count, so the count printed on failure only narrows down which
    // case it was.
    EXPECT_EQ(MergedFilePath("/run", c.rows), c.expected) << c.rows.size();
  }
}

TEST(MergedFilePath, AddsNoSecondSlash) {
  // "/" already ends with a slash, so the result is "/" followed by the name, never "//".
  EXPECT_EQ(MergedFilePath("/", std::vector<Path>{}), "/" + kName);
  EXPECT_EQ(MergedFilePath("/run/", std::vector<Path>{}), "/run/" + kName);
}

// A name whose only dot is its first character, as in "/v/.ts", counts as having no extension, and
// a dot in a folder is ignored because only the file name is searched.
TEST(JoinedFilePath, TakesTheExtensionFromTheFirstRowsName) {
  const struct {
    const char* name;
    std::vector<Path> rows;
    Path expected;
  } cases[] = {
      {"no rows", {}, "/run/" + kName},
      {"first row", {"/v/one.mp4", "/v/two.flv"}, "/run/" + kName + "mp4"},
      {"last dot of the name", {"/v/clip.part1.MKV"}, "/run/" + kName + "MKV"},
      {"dot in a folder only", {"/v.d/plain"}, "/run/" + kName},
      {"hidden name without extension", {"/v/.ts"}, "/run/" + kName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinedFilePath("/run", c.rows), c.expected);
  }
}

}  // namespace
