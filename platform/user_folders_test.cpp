/*
 * Tests the reading of the user-dirs entry against a table of file texts with home "/home/u". It
 * also tests the fallback order of VideosFolder in a scratch home, where each step adds one more
 * folder, and DirectoryWritable for a folder, a missing path, a plain file and a folder made
 * read-only.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "testing/unprivileged.h"

namespace {

TEST(VideosEntry, ReadsTheUserDirsLine) {
  struct Case {
    const char* name;
    const char* file;
    Path expected;
  };
  const Case cases[] = {
      {"under home", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "/home/u/Videos"},
      {"localized name", "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/视频\"\n", "/home/u/视频"},
      {"absolute", "XDG_VIDEOS_DIR=\"/srv/films/\"", "/srv/films"},
      {"indented, CRLF", "  XDG_VIDEOS_DIR=\"$HOME/v\"\r\n", "/home/u/v"},
      {"last one wins", "XDG_VIDEOS_DIR=\"$HOME/a\"\nXDG_VIDEOS_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"commented out", "# XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", ""},
      {"home itself means none", "XDG_VIDEOS_DIR=\"$HOME/\"\n", ""},
      {"another variable", "XDG_VIDEOS_DIR=\"$HOMEDIR/v\"\n", ""},
      {"relative", "XDG_VIDEOS_DIR=\"Videos\"\n", ""},
      {"unquoted", "XDG_VIDEOS_DIR=$HOME/Videos\n", ""},
      {"missing", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // "$HOMEDIR/v" fails because the text after "$HOME" does not start with '/'; "$HOME/" trims
    // down to home itself, which counts as no entry.
    EXPECT_EQ(VideosEntry(row.file, "/home/u"), row.expected);
  }
}

class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("polvane-folders-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_ / ".config");
  }
  void TearDown() override {
    // The writability test may leave home read-only, and removing its entries needs write
    // permission on it, so full owner rights are given back first.
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(home_);
  }
  Path Home() const { return home_.string(); }
  Path Config() const { return (home_ / ".config").string(); }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next VideosFolder call.
  void WriteUserDirs(const std::string& text) const { std::ofstream(home_ / ".config/user-dirs.dirs") << text; }

  std::filesystem::path home_;
};

TEST_F(UserFolders, VideosFolderFallsBackFromTheEntryToVideosToHome) {
  EXPECT_EQ(VideosFolder(Home(), Config()), Home()) << "no entry, no Videos";

  std::filesystem::create_directories(home_ / "Videos");
  EXPECT_EQ(VideosFolder(Home(), Config()), Home() + "/Videos");

  WriteUserDirs("XDG_VIDEOS_DIR=\"$HOME/影片\"\n");
  // The entry names a folder that is not made yet, so the fallback to Videos still applies.
  EXPECT_EQ(VideosFolder(Home(), Config()), Home() + "/Videos") << "the entry's folder does not exist";

  std::filesystem::create_directories(home_ / "影片");
  EXPECT_EQ(VideosFolder(Home(), Config()), Home() + "/影片");
  // Trailing slashes on both arguments give the same result.
  EXPECT_EQ(VideosFolder(Home() + "/", Config() + "/"), Home() + "/影片");
}

TEST_F(UserFolders, DirectoryWritableFollowsPermissionsAndExistence) {
  EXPECT_TRUE(DirectoryWritable(Home()));
  EXPECT_FALSE(DirectoryWritable(Home() + "/missing"));
  std::ofstream(home_ / "file") << "x";
  // A plain file is not a folder, so it does not count as writable.
  EXPECT_FALSE(DirectoryWritable(Home() + "/file"));
  // Permissions do not stop root: as root the check runs as nobody, whose
  // folder it then is.
  std::filesystem::permissions(home_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const Path home = Home();
  // With only read and search rights the folder counts as not writable; once the rights are
  // restored it counts as writable again.
  EXPECT_EQ(CheckUnprivileged(home, [&home] { return DirectoryWritable(home); }), std::optional<bool>(false));
  std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
  EXPECT_EQ(CheckUnprivileged(home, [&home] { return DirectoryWritable(home); }), std::optional<bool>(true));
}

}  // namespace
