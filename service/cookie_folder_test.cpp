/*
 * Checks CookieFolder on real folders under a TestFolder. The base and own folder come out 0700,
 * and files come out 0600 with their text intact. Each Write gives a distinct file that goes when
 * its handle is reset, and the destructor takes leftover files with the folder. A base that others
 * may enter is refused. The next CookieFolder sweeps the folder of a process that ended without
 * running destructors, while a folder whose process is alive stays.
 */
#include "service/cookie_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "testing/test_folder.h"

namespace {

// Only the permission, setuid, setgid and sticky bits (07777), so 0700 compares directly; 0 when
// lstat fails. lstat reports a symbolic link itself rather than its target.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

TEST(CookieFolder, WritesPrivateFilesAndRemovesThem) {
  TestFolder test("cookies");
  const std::string base = test.In("cookies");
  std::string kept;
  {
    CookieFolder folder(base);
    ASSERT_TRUE(folder.ready()) << folder.error();
    EXPECT_EQ(ModeOf(base), 0700u);
    EXPECT_EQ(ModeOf(folder.path()), 0700u);
    std::string error;
    std::unique_ptr<ExtractorCookieFile> file = folder.Write("h\tFALSE\t/\tFALSE\t0\tn\tv\n", error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(ModeOf(file->path()), 0600u);
    EXPECT_EQ(Content(file->path()), "h\tFALSE\t/\tFALSE\t0\tn\tv\n");
    std::unique_ptr<ExtractorCookieFile> second = folder.Write("x", error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(second->path(), file->path());
    const std::string path = file->path();
    file.reset();
    EXPECT_FALSE(Exists(path));
    kept = second->path();
    second.reset();
    // A file still there when the service ends goes with its folder.
    kept = folder.path();
    // Written after both handles are gone, so the folder is not empty when the destructor runs.
    std::ofstream(folder.path() + "/analysis-9.txt") << "y";  // as if an analysis never ended
  }
  EXPECT_FALSE(Exists(kept));
}

TEST(CookieFolder, RefusesABaseOthersMayEnter) {
  TestFolder test("cookies");
  const std::string base = test.In("open");
  ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
  CookieFolder folder(base);
  EXPECT_FALSE(folder.ready());
  std::string error;
  EXPECT_FALSE(folder.Write("x", error));
  EXPECT_NE(error.find("other users may enter it"), std::string::npos) << error;
}

TEST(CookieFolder, TheNextServiceRemovesWhatAKilledOneLeft) {
  TestFolder test("cookies");
  const std::string base = test.In("cookies");
  // A service that is killed with a cookie file in its folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CookieFolder folder(base);
    std::string error;
    std::unique_ptr<ExtractorCookieFile> file = folder.Write("secret", error);
    ::_exit(file && folder.ready() ? 0 : 1);  // no destructor runs, as after a kill
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child has exited and been reaped, so no process runs under its PID and its folder counts
  // as left behind.
  const std::string left = base + "/service-" + std::to_string(child);
  ASSERT_TRUE(Exists(left + "/analysis-1.txt"));
  // A folder of a service still running stays.
  const std::string running = base + "/service-1";
  ASSERT_EQ(::mkdir(running.c_str(), 0700), 0);

  CookieFolder next(base);
  ASSERT_TRUE(next.ready()) << next.error();
  EXPECT_FALSE(Exists(left));
  EXPECT_TRUE(Exists(running));
  ::rmdir(running.c_str());
}

}  // namespace
