/*
 * Runs RenameNoReplace in a fresh folder against a free target, an existing file and a dangling
 * symbolic link. It checks the result code, and that a refused rename leaves both names with their
 * old content. Finally it checks that a missing source gives -ENOENT.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string Read(const Path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RenameNoReplace, NeverReplacesAnotherFile) {
  const Path folder = testing::TempDir() + "no-replace-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  const struct {
    const char* name;
    const char* existing;  // what stands at the target first: nullptr none, "link" a broken link, else a file's text
    int result;
  } rows[] = {
      {"free name", nullptr, 0},
      {"a file there", "theirs", -EEXIST},
      {"a broken link there", "link", -EEXIST},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Path from = folder + "/from";
    const Path to = folder + "/to";
    std::ofstream(from) << "mine";
    // The link points to a name that is never created, so the target exists only as a link; lstat
    // is needed below to see it.
    if (row.existing != nullptr && std::string(row.existing) == "link") {
      ASSERT_EQ(::symlink((folder + "/nowhere").c_str(), to.c_str()), 0);
    } else if (row.existing != nullptr) {
      std::ofstream(to) << row.existing;
    }
    EXPECT_EQ(RenameNoReplace(from, to), row.result);
    if (row.result == 0) {
      EXPECT_EQ(Read(to), "mine");
      EXPECT_NE(::access(from.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(Read(from), "mine");
      struct stat status {};
      EXPECT_EQ(::lstat(to.c_str(), &status), 0);
      // Reading through a broken link would fail, so the text is compared only for a regular file.
      if (!S_ISLNK(status.st_mode)) {
        EXPECT_EQ(Read(to), row.existing);
      }
    }
    ::unlink(from.c_str());
    ::unlink(to.c_str());
  }
  EXPECT_EQ(RenameNoReplace(folder + "/missing", folder + "/to"), -ENOENT);
  ::rmdir(folder.c_str());
}

}  // namespace
