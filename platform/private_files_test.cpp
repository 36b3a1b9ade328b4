/*
 * Builds a temporary tree with bin/ and lib/polvane/ under a folder named after the process id,
 * creates files in it with Make, and checks which path PrivateFilePath picks. TearDown removes the
 * whole tree after each test.
 */
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class PrivateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("polvane-private-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "lib/polvane");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  Path Make(const std::string& relative) const {
    std::ofstream(root_ / relative) << "x";
    return (root_ / relative).string();
  }
  Path Bin() const { return (root_ / "bin").string(); }

  std::filesystem::path root_;
};

TEST_F(PrivateFiles, PrefersTheFileBesideTheExecutable) {
  const Path beside = Make("bin/module.so");
  Make("lib/polvane/module.so");
  EXPECT_EQ(PrivateFilePath(Bin(), "module.so"), beside);
  // A trailing "/" on the folder must find the same file, because Joined adds no second slash
  // after one.
  EXPECT_EQ(PrivateFilePath(Bin() + "/", "module.so"), beside);
}

TEST_F(PrivateFiles, FindsTheInstalledFileBesideTheProgramsFolder) {
  const Path installed = Make("lib/polvane/module.so");
  EXPECT_EQ(PrivateFilePath(Bin(), "module.so"), installed);
}

TEST_F(PrivateFiles, NamesTheFileBesideTheExecutableWhenThereIsNone) {
  struct Case {
    const char* name;
    Path directory;
    Path expected;
  };
  // For "/", the parent is "/" itself, and "bin" has no parent at all; both cases fall back to the
  // path beside the executable.
  const Case cases[] = {
      {"build folder", Bin(), Bin() + "/missing.so"},
      {"root folder", "/", "/missing.so"},
      {"relative folder", "bin", "bin/missing.so"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PrivateFilePath(row.directory, "missing.so"), row.expected);
  }
}

}  // namespace
