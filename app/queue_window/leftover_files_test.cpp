/*
 * Checks that LeftoverNames lists the part file, its range note, its pieces note and the extra
 * tracks' part files beside both the shown path and the request's target, never the complete file,
 * and each name only once. It also checks that LeftoverFiles keeps only the names that exist on
 * disk.
 */
#include "app/queue_window/leftover_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system.h"
#include "testing/test_folder.h"

namespace {

bool Holds(const std::vector<Path>& names, const Path& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LeftoverNames, NamesThePartFilesAndNotesBesideEachName) {
  struct Row {
    const char* name;
    Path shown;
    Path target;
    std::vector<Path> among;
    std::vector<Path> notAmong;
  };
  // In the third row the shown name "a (2).mp4" differs from the target, so names beside both must
  // appear.
  const std::vector<Row> rows = {
      {"a plain file", "/d/a.mp4", "/d/a.mp4", {"/d/a.mp4.part", "/d/a.mp4.part.ranges"}, {"/d/a.mp4"}},
      {"a stream's pieces and sound", "/d/s.mp4", "/d/s.mp4",
       {"/d/s.mp4.part", "/d/s.mp4.part.pieces", "/d/s.mp4.track2.part"}, {"/d/s.mp4.track1.part"}},
      {"a name taken beside another", "/d/a (2).mp4", "/d/a.mp4",
       {"/d/a (2).mp4.part", "/d/a (2).mp4.part.ranges", "/d/a.mp4.part"}, {"/d/a (2).mp4", "/d/a.mp4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ItemProgress item;
    item.path = row.shown;
    DownloadItem request;
    request.target = row.target;
    const std::vector<Path> names = LeftoverNames(item, request);
    for (const Path& name : row.among) EXPECT_TRUE(Holds(names, name)) << name;
    for (const Path& name : row.notAmong) EXPECT_FALSE(Holds(names, name)) << name;
    // When the shown path equals the target, each name would be produced twice; this checks that
    // duplicates are dropped.
    EXPECT_EQ(std::count(names.begin(), names.end(), names.front()), 1);
  }
}

TEST(LeftoverFiles, AreThoseThatExist) {
  const Path folder = FreshDirectory("leftover-files");
  // The complete "v.mp4" and another item's part file also exist, and neither may be returned.
  for (const char* name : {"v.mp4.part", "v.mp4.part.ranges", "v.mp4", "other.mp4.part"}) {
    const std::string_view parts[] = {"x"};
    ASSERT_TRUE(WriteWholeFileParts(folder + name, parts));
  }
  ItemProgress item;
  item.path = folder + "v.mp4";
  DownloadItem request;
  request.target = item.path;
  // The expected order, part file before range note, is the order LeftoverNames produces.
  EXPECT_EQ(LeftoverFiles(item, request), (std::vector<Path>{folder + "v.mp4.part", folder + "v.mp4.part.ranges"}));
}

}  // namespace
