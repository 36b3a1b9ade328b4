// The own copy's folder: what it trusts to run, where it lies when the
// environment names no home, and that an older release needs asking for.
#include "extractor/extractor_store.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

constexpr uid_t kNobodyUser = 65534;

ExtractorProbe ReportsVersion(const std::string& version) {
  ExtractorProbe probe;
  probe.started = true;
  probe.version = version;
  return probe;
}

class ExtractorStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per process, emptied before and after each test.
    folder_ = testing::TempDir() + "extractor-store-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Installs a copy whose check reports `version`.
  InstallResult InstallVersion(const std::string& version, bool allowOlder = false) {
    // The probe ignores the path and always reports version, so the script's text never decides
    // the outcome.
    ExtractorStore store(folder_, [version](const std::string&) { return ReportsVersion(version); });
    return store.Install("#!/bin/sh\necho " + version + "\n", nullptr, allowOlder);
  }

  std::string folder_;
};

TEST_F(ExtractorStoreTest, AnOlderCopyIsInstalledOnlyWhenAskedFor) {
  ASSERT_EQ(InstallVersion("2099.01.01").status, InstallStatus::kInstalled);
  // 2099.01.01 is in use, so 2098.12.31 is refused as kOlder and the link stays on 2099.01.01.
  const InstallResult older = InstallVersion("2098.12.31");
  EXPECT_EQ(older.status, InstallStatus::kOlder);
  EXPECT_NE(older.why.find("older than the copy in use (2099.01.01)"), std::string::npos) << older.why;
  EXPECT_EQ(ExtractorStore(folder_).Installed()->version, "2099.01.01");
  // The version compares equal and passes; the file is named "yt-dlp-2099.01.01-2" because the
  // plain name is in use.
  EXPECT_EQ(InstallVersion("2099.01.01").status, InstallStatus::kInstalled) << "the same version is no downgrade";
  // With allowOlder the older release takes over the link, as the next line checks.
  EXPECT_EQ(InstallVersion("2098.12.31", true).status, InstallStatus::kInstalled);
  EXPECT_EQ(ExtractorStore(folder_).Installed()->version, "2098.12.31");
}

// A copy that group or others may write could have been changed by them.
TEST_F(ExtractorStoreTest, RefusesACopyOthersMayWrite) {
  // Each row changes one thing after a fresh install; an empty named means the copy must still be
  // trusted.
  const struct {
    const char* name;
    std::function<void(const std::string& folder, const std::string& file)> arrange;
    std::string named;  // what the reason names
    bool folderRefused;  // nothing is installed there either
  } rows[] = {
      {"as installed", [](const std::string&, const std::string&) {}, "", false},
      {"a folder everyone may write",
       [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0777); }, "may be written", true},
      {"a folder its group may write",
       [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0775); }, "may be written", true},
      {"a release file everyone may write",
       [](const std::string&, const std::string& file) { ::chmod(file.c_str(), 0757); }, "may be written", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder_);
    ASSERT_EQ(InstallVersion("2099.01.01").status, InstallStatus::kInstalled);
    const std::string file = folder_ + "yt-dlp-2099.01.01";
    // The folder is passed without its slash, so chmod changes the folder itself.
    row.arrange(folder_.substr(0, folder_.size() - 1), file);
    std::string why;
    const std::optional<InstalledExtractor> installed = ExtractorStore(folder_).Installed(&why);
    EXPECT_EQ(installed.has_value(), row.named.empty()) << why;
    if (!row.named.empty()) {
      EXPECT_NE(why.find(row.named), std::string::npos) << why;
    }
    // Only a refused folder also blocks a new install, since Install checks the folder's trust but
    // not the old release file's.
    if (row.folderRefused) {
      EXPECT_EQ(InstallVersion("2100.01.01").status, InstallStatus::kNotWritable);
    }
  }
}

// As root (a system service), a copy that another user planted is never run.
TEST_F(ExtractorStoreTest, RefusesACopyAnotherUserOwns) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user (here: nobody)";
  const struct {
    const char* name;
    bool folder;  // else the release file
  } rows[] = {{"the folder", true}, {"the release file", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder_);
    ASSERT_EQ(InstallVersion("2099.01.01").status, InstallStatus::kInstalled);
    const std::string given = row.folder ? folder_.substr(0, folder_.size() - 1) : folder_ + "yt-dlp-2099.01.01";
    // Only the owner changes and the modes stay as installed, so ownership is the first reason
    // found.
    ASSERT_EQ(::chown(given.c_str(), kNobodyUser, kNobodyUser), 0);
    std::string why;
    EXPECT_FALSE(ExtractorStore(folder_).Installed(&why));
    EXPECT_NE(why.find("belongs to another user (uid 65534)"), std::string::npos) << why;
  }
}

TEST(OwnExtractorFolder, WithoutHomeIsTheHomeOfThePasswordDatabaseNeverTmp) {
  const char* saved = std::getenv("HOME");
  const std::string home = saved != nullptr ? saved : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("STATE_DIRECTORY");
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  const std::string folder = OwnExtractorFolder();
  // Only HOME is put back, and before the expectations, so a failed one still leaves it restored.
  if (saved != nullptr) ::setenv("HOME", home.c_str(), 1);
  // With HOME, XDG_DATA_HOME and STATE_DIRECTORY unset, the folder is under the home from the
  // password database.
  EXPECT_EQ(folder, std::string(entry->pw_dir) + "/.local/share/polvane/extractor/");
  EXPECT_NE(folder.rfind("/tmp/", 0), 0u) << folder;
}

TEST(OwnExtractorFolder, WithNoHomeAtAllThereIsNoOwnCopy) {
  // An empty folder stands for a user with no known home: nothing is found, installed or marked.
  ExtractorStore store("");
  EXPECT_FALSE(store.Installed());
  EXPECT_EQ(store.Install("#!/bin/sh\n").status, InstallStatus::kNotWritable);
  EXPECT_FALSE(store.MarkChecked());
}

}  // namespace
