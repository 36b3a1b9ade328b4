/*
 * Checks PartFileName row by row over GBK titles, addresses and content types. It also checks that
 * long titles are cut on UTF-8 boundaries, that SafeFileName refuses empty and dot-only names, and
 * that FreeFileName counts past names held in a set of taken paths.
 */
#include "queue/file_names.h"

#include <gtest/gtest.h>

#include <set>

#include "text/gbk_literal.h"

namespace {

TEST(PartFileName, MakesSafeNames) {
  struct Row {
    const char* name;
    std::string title;  // GBK
    int part;
    std::string address;
    std::string contentType;
    std::string expected;  // UTF-8
  };
  // In the slash row, "../a/b/.." first becomes ".._a_b_.." and then loses its two leading dots;
  // in the only-dots row nothing remains, so only "03.mp4" is left.
  const std::vector<Row> rows = {
      {"title and number", Gbk("标题"), 1, "http://h/v/a.MP4?x=1.flv#y", "", "标题 - 01.mp4"},
      {"three digits", Gbk("标题"), 123, "http://h/a.flv", "", "标题 - 123.flv"},
      {"extension from the type", Gbk("标题"), 2, "http://h/get?id=1", "video/x-flv; charset=x", "标题 - 02.flv"},
      {"default extension", Gbk("标题"), 2, "http://h/get", "text/html", "标题 - 02.mp4"},
      {"host is no extension", "t", 1, "http://h.example.com", "", "t - 01.mp4"},
      {"long extension is none", "t", 1, "http://h/a.toolong", "", "t - 01.mp4"},
      {"slash and dot-dot", "../a/b/..", 1, "http://h/x.mp4", "", "_a_b_.. - 01.mp4"},
      {"only dots", "..", 3, "http://h/x.mp4", "", "03.mp4"},
      {"leading dot", ".hidden", 1, "http://h/x.mp4", "", "hidden - 01.mp4"},
      {"control bytes", "a\tb\r\nc\x7f", 1, "http://h/x.mp4", "", "abc - 01.mp4"},
      {"empty title", "", 1, "http://h/x.mp4", "", "01.mp4"},
      {"user-defined GBK codes", "a\xFF\xFF" "b", 1, "http://h/x.mp4", "", "a\xEF\xA3\xB5\xEF\xA3\xB5" "b - 01.mp4"},
      {"a lead byte without its second byte", "ab\x81", 1, "http://h/x.mp4", "", "ab\xEF\xBF\xBD - 01.mp4"},
      {"question marks of a failed conversion", "a??", 1, "http://h/x.mp4", "", "a?? - 01.mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PartFileName(row.title, row.part, row.address, row.contentType), row.expected);
  }
}

TEST(PartFileName, CutsALongTitleOnACharacterBoundary) {
  std::string title;
  // 200 characters of three UTF-8 bytes each make 600 bytes; beside the 9-byte tail the stem gets
  // 222 bytes, exactly 74 whole characters.
  for (int i = 0; i < 200; ++i) title += Gbk("长");
  const std::string name = PartFileName(title, 7, "http://h/x.mp4");
  EXPECT_LE(name.size(), kLongestPartName);
  // The name plus " (99)" and ".part.ranges" must still fit 255 bytes, the room kLongestPartName
  // reserves.
  EXPECT_LE(name.size() + std::string(" (99)").size() + std::string(".part.ranges").size(), 255u);
  // Keeps the substr below within range.
  ASSERT_GE(name.size(), 11u);
  EXPECT_EQ(name.substr(name.size() - 9), " - 07.mp4");
  // Every character whole: the name is "长" repeated, then the tail.
  const std::string stem = name.substr(0, name.size() - 9);
  // A character split by the cut would leave a byte count that is not a multiple of three.
  EXPECT_EQ(stem.size() % 3, 0u);
  for (std::size_t i = 0; i < stem.size(); i += 3) EXPECT_EQ(stem.substr(i, 3), "长");
}

TEST(SafeFileName, NeverGivesNamesTheFileSystemRefuses) {
  EXPECT_EQ(SafeFileName("."), "_");
  EXPECT_EQ(SafeFileName(".."), "_");
  EXPECT_EQ(SafeFileName(""), "_");
  EXPECT_EQ(SafeFileName("a/b"), "a_b");
  // 304 bytes in; the stem is cut so that it plus ".mp4" makes 231.
  const std::string name = SafeFileName(std::string(300, 'x') + ".mp4");
  EXPECT_EQ(name.size(), kLongestPartName);
  EXPECT_EQ(name.substr(name.size() - 4), ".mp4");
}

TEST(FreeFileName, TakesTheNextFreeName) {
  std::set<std::string> taken = {"/d/a - 01.mp4", "/d/a - 01 (2).mp4", "/d/n"};
  const auto isTaken = [&](const Path& path) { return taken.count(path) > 0; };
  EXPECT_EQ(FreeFileName("/d/", "b.mp4", isTaken), "/d/b.mp4");
  // " (2)" is taken as well, so the count goes on to " (3)", still before ".mp4".
  EXPECT_EQ(FreeFileName("/d/", "a - 01.mp4", isTaken), "/d/a - 01 (3).mp4");
  // No dot, so the counter follows the whole name.
  EXPECT_EQ(FreeFileName("/d/", "n", isTaken), "/d/n (2)");
}

}  // namespace
