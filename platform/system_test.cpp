/*
 * Tests the file helpers of platform/system.h inside a scratch folder that the SystemFiles fixture
 * makes before each test and removes after it. The tests cover whole-file writes and reads,
 * failures, names GBK cannot spell, temporary names, new files that must not be written through a
 * planted link, exclusive new files, renames that keep an existing target, writes beside a target,
 * the program's directories and the millisecond uptime. Several tests point TMPDIR or
 * XDG_DATA_HOME at the scratch folder and unset it afterwards, so these helpers are expected to
 * read the environment when called.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace {

class SystemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    directory_ = std::filesystem::temp_directory_path() /
                 ("polvane-system-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  // remove_all deletes the folder with everything a test left in it, the planted links included.
  void TearDown() override { std::filesystem::remove_all(directory_); }
  // Joins a name onto the scratch folder; the name may hold slashes, as "missing/dir/file" does.
  Path In(const std::string& name) const { return (directory_ / name).string(); }

  std::filesystem::path directory_;
};

TEST_F(SystemFiles, WriteAndReadWholeFiles) {
  const Path path = In("whole.bin");
  const Bytes first{'a', 0, 'b'};
  const Bytes empty;
  const Bytes second{0xFF};
  // The parts are written one after another, so the empty middle part adds nothing: 3 + 0 + 1
  // bytes read back as four.
  ASSERT_TRUE(WriteWholeFile(path, first, empty, second));
  EXPECT_EQ(ReadWholeFile(path), (Bytes{'a', 0, 'b', 0xFF}));
  // Writing one byte over four must leave only that byte, so a rewrite replaces the old content
  // instead of overwriting its start.
  ASSERT_TRUE(WriteWholeFile(path, second));
  EXPECT_EQ(ReadWholeFile(path), second);
  EXPECT_TRUE(FileExists(path));
}

TEST_F(SystemFiles, FailuresGiveFalseOrEmpty) {
  // An empty path, a missing parent folder, a missing file and a folder each give false or empty
  // bytes.
  EXPECT_FALSE(WriteWholeFile(Path(), Bytes{1}));
  EXPECT_FALSE(WriteWholeFile(In("missing/dir/file"), Bytes{1}));
  EXPECT_FALSE(FileExists(In("missing")));
  EXPECT_TRUE(ReadWholeFile(In("missing")).empty());
  EXPECT_TRUE(ReadWholeFile(Path()).empty());
  EXPECT_TRUE(ReadWholeFile(directory_.string()).empty());
}

TEST_F(SystemFiles, NamesThatGbkCannotSpellStillWork) {
  // The name must reach the file system as these UTF-8 bytes, checked by writing one byte and
  // reading it back.
  const Path path = In("\xED\x95\x9C\xEA\xB8\x80.bin");  // Hangul in UTF-8
  ASSERT_TRUE(WriteWholeFile(path, Bytes{7}));
  EXPECT_EQ(ReadWholeFile(path), Bytes{7});
}

TEST_F(SystemFiles, TempFileNamesAreFreshAndDistinct) {
  ::setenv("TMPDIR", directory_.c_str(), 1);
  const Path first = TempFileName();
  // rfind at position 0 checks that the name starts with the TMPDIR folder and a slash.
  ASSERT_EQ(first.rfind(directory_.string() + "/", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
  EXPECT_FALSE(FileExists(first));
  // With the first name now taken on disk, the next call must still give a name that is both
  // different and free.
  ASSERT_TRUE(WriteWholeFile(first, Bytes{1}));
  const Path second = TempFileName();
  EXPECT_NE(first, second);
  EXPECT_FALSE(FileExists(second));
  ::unsetenv("TMPDIR");
}

TEST_F(SystemFiles, NewFilesNeverWriteThroughAPlantedLink) {
  // Someone who can write to a shared folder guesses the coming names and
  // plants a link under each of them, pointing at a file of the user's.
  const Path victim = In("victim");
  ASSERT_TRUE(WriteWholeFile(victim, Bytes{'m', 'i', 'n', 'e'}));
  const auto now = static_cast<std::uint32_t>(UptimeMs());
  // Links fill 3000 consecutive names, the hex form of each millisecond from the current uptime
  // on, and each one points at victim.
  for (std::uint32_t n = now; n < now + 3000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%x.tmp", n);
    std::filesystem::create_symlink(victim, directory_ / name);
  }
  ::setenv("TMPDIR", directory_.c_str(), 1);
  const std::string_view content = "picture";
  const Path made = WriteNewTempFile(std::span<const std::string_view>(&content, 1));
  ::unsetenv("TMPDIR");

  ASSERT_FALSE(made.empty());
  // symlink_status does not follow links, so this passes only when the made file is a regular file
  // and not one of the planted links.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(made)));
  EXPECT_EQ(ReadWholeFile(made), (Bytes{'p', 'i', 'c', 't', 'u', 'r', 'e'}));
  // The victim keeps its bytes, so nothing was written through a link.
  EXPECT_EQ(ReadWholeFile(victim), (Bytes{'m', 'i', 'n', 'e'}));
}

TEST_F(SystemFiles, NewFilesTakeTheirOwnNames) {
  const std::string_view content = "x";
  const std::span<const std::string_view> parts(&content, 1);
  // The folder is passed with its trailing slash; the made name is the folder, the prefix, a
  // chosen middle and the suffix.
  const Path first = WriteNewFile(directory_.string() + "/", ".lib.", ".part", parts);
  const Path second = WriteNewFile(directory_.string() + "/", ".lib.", ".part", parts);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(directory_.string() + "/.lib.", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 5), ".part");
  // A missing folder gives an empty path instead of a name.
  EXPECT_TRUE(WriteNewFile(In("missing") + "/", "", "", parts).empty());
}

TEST_F(SystemFiles, RenamesWithoutReplacing) {
  const Path from = In("from");
  const Path to = In("to");
  ASSERT_TRUE(WriteWholeFile(from, Bytes{'n', 'e', 'w'}));
  ASSERT_TRUE(WriteWholeFile(to, Bytes{'o', 'l', 'd'}));
  // Errors come back as negative errno values; on -EEXIST both files stay as they were.
  EXPECT_EQ(RenameNoReplace(from, to), -EEXIST);
  EXPECT_EQ(ReadWholeFile(to), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(FileExists(from));
  EXPECT_EQ(RenameNoReplace(from, In("free")), 0);
  EXPECT_FALSE(FileExists(from));
  EXPECT_EQ(ReadWholeFile(In("free")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(RenameNoReplace(In("missing"), In("other")), -ENOENT);
}

TEST_F(SystemFiles, WritesBesideThenNames) {
  struct Row {
    const char* name;
    bool existing;  // a file "target" with "old" is there first
    bool replace;
    int result;
    std::string content;  // of "target" afterwards
  };
  const std::vector<Row> rows = {
      {"a free name", false, false, 0, "new"},
      {"a free name, replacing allowed", false, true, 0, "new"},
      {"a taken name is kept", true, false, -EEXIST, "old"},
      {"a taken name is replaced", true, true, 0, "new"},
  };
  const std::string_view content = "new";
  const std::span<const std::string_view> parts(&content, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from an empty folder, so no target or stray file is carried over from the
    // row before.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    const Path target = In("target");
    if (row.existing) {
      ASSERT_TRUE(WriteWholeFile(target, Bytes{'o', 'l', 'd'}));
    }
    EXPECT_EQ(WriteFileBeside(target, parts, row.replace), row.result);
    const Bytes read = ReadWholeFile(target);
    EXPECT_EQ(std::string(read.begin(), read.end()), row.content);
    // Nothing is left under a hidden name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
  }
  // A target in a missing folder gives a negative result.
  EXPECT_LT(WriteFileBeside(In("missing/target"), parts, true), 0);
}

TEST_F(SystemFiles, DirectoriesHaveTheirForms) {
  const Path run = RunDirectory();
  EXPECT_TRUE(FileExists(run));
  // RunDirectory ends without a slash, while SystemDirectory below ends with one.
  EXPECT_NE(run.back(), '/');
  ::setenv("XDG_DATA_HOME", directory_.c_str(), 1);
  const Path system = SystemDirectory();
  // SystemDirectory builds on XDG_DATA_HOME, and the folder exists afterwards although the scratch
  // folder was fresh.
  EXPECT_EQ(system, directory_.string() + "/polvane/lib/");
  EXPECT_TRUE(FileExists(system));
  ::unsetenv("XDG_DATA_HOME");
}

TEST(Uptime, AdvancesWithTime) {
  int before = UptimeMs();
  ::usleep(20000);
  // Waits 20 ms and asks for at least 15, leaving room for a coarse clock; the difference is
  // compared as unsigned.
  EXPECT_GE(static_cast<unsigned>(UptimeMs() - before), 15u);
}

}  // namespace
