/*
 * Table-driven checks of LastNumberInName and PartNumberOrder: each case pairs a path, or a list
 * of paths, with the expected number text or index order, and SCOPED_TRACE tags any failing
 * expectation with the case's name.
 */
#include "merge/part_order.h"

#include <gtest/gtest.h>

namespace {

// Only the name between the folders and the extension counts, so "/v/clip.mp4" has no number
// despite the 4 in "mp4". A name that is only "." and digits, as "/v/.7", still yields 7.
TEST(LastNumberInName, TakesTheLastNumberOfTheNameItself) {
  const struct {
    const char* name;
    std::string path;
    std::optional<std::string> number;
  } cases[] = {
      {"after a dash", "/v/视频 - 2.flv", "2"},
      {"two digits", "/v/视频 - 10.flv", "10"},
      {"the last of several", "/v/第3集-片段12.mp4", "12"},
      {"digits in the extension left out", "/v/clip.mp4", std::nullopt},
      {"leading zeros dropped", "/v/part007.ts", "7"},
      {"zeros only", "/v/part000.ts", "0"},
      {"folders left out", "/v/2024/clip.flv", std::nullopt},
      {"no extension", "/v/segment5", "5"},
      {"number then words", "/v/9 final.mkv", "9"},
      {"longer than any integer", "/v/p123456789012345678901234567890.ts", "123456789012345678901234567890"},
      {"only an extension", "/v/.7", "7"},
      {"no name", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LastNumberInName(c.path), c.number);
  }
}

// Each expected order lists indices into paths. For "10", "2", "1" it is {2, 1, 0}. In the
// unnumbered case, b.mp4 (0) and a.mp4 (2) follow 1.mp4 (3) and 3.mp4 (1) in their given order,
// not alphabetically.
TEST(PartNumberOrder, SortsByNumberAndKeepsTheRestInOrder) {
  const struct {
    const char* name;
    std::vector<Path> paths;
    std::vector<std::size_t> order;
  } cases[] = {
      {"empty", {}, {}},
      {"numbers, not letters", {"/v/视频 - 10.flv", "/v/视频 - 2.flv", "/v/视频 - 1.flv"}, {2, 1, 0}},
      {"already in order", {"/v/a1.ts", "/v/a2.ts", "/v/a3.ts"}, {0, 1, 2}},
      {"unnumbered go last, in their order", {"/v/b.mp4", "/v/3.mp4", "/v/a.mp4", "/v/1.mp4"}, {3, 1, 0, 2}},
      {"equal numbers keep their order", {"/v/x-2.mp4", "/v/y-2.mp4", "/v/z-1.mp4"}, {2, 0, 1}},
      {"leading zeros do not count", {"/v/p010.ts", "/v/p9.ts", "/v/p0011.ts"}, {1, 0, 2}},
      {"very long numbers", {"/v/99999999999999999999.ts", "/v/100000000000000000000.ts"}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PartNumberOrder(c.paths), c.order);
  }
}

}  // namespace
