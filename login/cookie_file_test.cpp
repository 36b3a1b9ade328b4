/*
 * Tests that CookieFile::Write makes a private folder and a private file holding the given text,
 * and that the file goes with the object. It also checks that Write refuses a folder others may
 * enter or a link standing for the folder, and that RemoveLeftCookieFiles removes only the files
 * of ended processes.
 */
#include "login/cookie_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/test_folder.h"

namespace {

TEST(CookieFile, IsPrivateInAPrivateFolderAndGoesWithTheObject) {
  TestFolder base("login");
  // The folder does not exist yet, so Write has to make it, with mode 0700.
  const std::string folder = base.In("polvane");
  std::string path;
  {
    // The block ends the object before FileExists is checked at the end, so the last expectation
    // sees the destructor's unlink.
    std::string error;
    std::unique_ptr<CookieFile> file = CookieFile::Write(folder, "# Netscape HTTP Cookie File\n", &error);
    ASSERT_NE(file, nullptr) << error;
    path = file->path();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(Content(path), "# Netscape HTTP Cookie File\n");
  }
  EXPECT_FALSE(FileExists(path));
}

TEST(CookieFile, RefusesAFolderOthersMayEnter) {
  struct Row {
    const char* name;
    mode_t mode;
  };
  // Both modes let someone other than the owner in: 0777 lets everyone in, 0750 lets the group in.
  const Row rows[] = {{"open to all", 0777}, {"open to the group", 0750}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder base("login");
    const std::string folder = base.In("open");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
    std::string error;
    EXPECT_EQ(CookieFile::Write(folder, "x", &error), nullptr);
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    ::chmod(folder.c_str(), 0700);
  }
}

TEST(CookieFile, ALinkInPlaceOfTheFolderIsRefused) {
  TestFolder base("login");
  ASSERT_EQ(::mkdir(base.In("real").c_str(), 0700), 0);
  // The link points at a real 0700 folder, so the link itself is the only reason Write can have to
  // refuse.
  ASSERT_EQ(::symlink(base.In("real").c_str(), base.In("link").c_str()), 0);
  std::string error;
  EXPECT_EQ(CookieFile::Write(base.In("link"), "x", &error), nullptr);
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST(RemoveLeftCookieFiles, RemovesTheFilesOfEndedRunsOnly) {
  TestFolder base("login");
  const std::string folder = base.In("polvane");
  // A run that writes its file and is killed before it can remove it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's Write makes the folder and a file named after the child's pid. SIGKILL ends the
    // child before its destructor can unlink the file, and _exit is reached only if the kill
    // fails.
    std::unique_ptr<CookieFile> file = CookieFile::Write(folder, "secret", nullptr);
    ::kill(::getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  // Once the child is reaped, kill(pid, 0) in RemoveLeftCookieFiles fails for its pid, so its file
  // counts as left behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::unique_ptr<CookieFile> own = CookieFile::Write(folder, "mine", nullptr);
  ASSERT_NE(own, nullptr);
  const std::string other = folder + "/notes.txt";
  ASSERT_TRUE(WriteWholeFile(other, Bytes{'k', 'e', 'p', 't'}));

  // Only the child's file goes. The test's own file stays because its process answers kill(pid,
  // 0), and notes.txt lacks the "login-" prefix, so OwnerOf gives 0 for it.
  EXPECT_EQ(RemoveLeftCookieFiles(folder), 1);
  EXPECT_TRUE(FileExists(own->path()));
  EXPECT_TRUE(FileExists(other));
  EXPECT_EQ(RemoveLeftCookieFiles(folder), 0);
}

}  // namespace
