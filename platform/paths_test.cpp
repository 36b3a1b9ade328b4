/*
 * Checks the path helpers on rows giving the expected folder, name and hidden name, and also that
 * folder plus name rebuilds each path.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Paths, SplitsFolderAndName) {
  struct Row {
    const char* name;
    Path path;
    Path directory;
    Path file;
    Path hidden;  // HiddenNameBeside(path, ".part")
  };
  // A path ending in "/" has an empty name, so its hidden name is the folder + "." + ".part"; an
  // empty path gives just "..part".
  const std::vector<Row> rows = {
      {"absolute", "/a/b/c.mp4", "/a/b/", "c.mp4", "/a/b/.c.mp4.part"},
      {"in the root", "/c.mp4", "/", "c.mp4", "/.c.mp4.part"},
      {"relative", "b/c.mp4", "b/", "c.mp4", "b/.c.mp4.part"},
      {"no folder", "c.mp4", "", "c.mp4", ".c.mp4.part"},
      {"a folder", "/a/b/", "/a/b/", "", "/a/b/..part"},
      {"Chinese in UTF-8", "/视频/合并.mp4", "/视频/", "合并.mp4", "/视频/.合并.mp4.part"},
      {"empty", "", "", "", "..part"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DirectoryOf(row.path), row.directory);
    EXPECT_EQ(NameOf(row.path), row.file);
    EXPECT_EQ(DirectoryOf(row.path) + NameOf(row.path), row.path);
    EXPECT_EQ(HiddenNameBeside(row.path, ".part"), row.hidden);
  }
}

}  // namespace
