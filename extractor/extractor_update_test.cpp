// Updating the own copy of the extractor from a release mirror on loopback:
// a stand-in release (a Python zipapp) and its SHA2-256SUMS.
#include "extractor/extractor_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "fetch/test_http_server.h"
#include "fetch/worker_threads.h"
#include "extractor/extractor_probe.h"
#include "extractor/test_release.h"

namespace {

namespace fs = std::filesystem;

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  // Errors go into `error` instead of throwing, so a missing folder yields an empty list.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  // Sorted so the comparisons with expected name lists do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

class ExtractorUpdateTest : public testing::Test {
 protected:
  // Both releases are built once for the whole suite. The default one reports 2099.01.01, as the
  // tests expect, and the older one 2098.01.01. They are heap pointers because each fixture's
  // mirror_ is built from *fresh_ when the fixture is constructed, after this runs.
  static void SetUpTestSuite() {
    fresh_ = new std::string(MakeFakeRelease({}));
    FakeReleaseOptions older;
    older.version = "2098.01.01";
    older.title = "Older extractor";
    old_ = new std::string(MakeFakeRelease(older));
  }
  static void TearDownTestSuite() {
    delete fresh_;
    delete old_;
  }

  void SetUp() override {
    // An empty release means the zipapp could not be built, so every test stops here rather than
    // failing later for an unclear reason.
    ASSERT_FALSE(fresh_->empty()) << "python3 could not make a zipapp";
    ASSERT_FALSE(old_->empty());
    ASSERT_NE(mirror_.port(), 0);
    // The process id plus the test name keep parallel runs and separate tests from sharing a
    // folder. The trailing "/" is needed because paths are formed by plain concatenation.
    folder_ = testing::TempDir() + "extractor-update-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // Clears leftovers from an earlier run so each test starts with no copy installed.
    fs::remove_all(folder_);
    settings_.source = mirror_.base();
  }
  void TearDown() override {
    fs::remove_all(folder_);
    EXPECT_EQ(StopFetchWorkers(10000), 0);
  }

  // Installs the older release as the copy in use (its checks answered
  // without running it).
  void InstallOld() {
    // This store's probe answers that the copy started and printed 2098.01.01 without running
    // anything, so installing the older release does not depend on executing it.
    ExtractorStore store(folder_, [](const std::string&) {
      ExtractorProbe probe;
      probe.started = true;
      probe.version = "2098.01.01";
      return probe;
    });
    ASSERT_EQ(store.Install(*old_).status, InstallStatus::kInstalled);
    ASSERT_EQ(store.Installed()->version, "2098.01.01");
  }

  // True when the copy in use is the older release, byte for byte.
  bool OldInUse() const {
    // Compares the file at the link path with the older release byte for byte. A missing file
    // reads as empty and so compares unequal.
    const Bytes content = ReadWholeFile(folder_ + "yt-dlp");
    return std::string(content.begin(), content.end()) == *old_;
  }

  static std::string* fresh_;
  static std::string* old_;
  // Every test gets a fresh mirror serving the default release and its correct checksum list.
  ReleaseMirror mirror_{*fresh_, SumsOf(*fresh_)};
  std::string folder_;
  UpdateSettings settings_;
};

// Set by SetUpTestSuite and freed by TearDownTestSuite.
std::string* ExtractorUpdateTest::fresh_ = nullptr;
std::string* ExtractorUpdateTest::old_ = nullptr;

TEST_F(ExtractorUpdateTest, AFreshFolderGetsTheReleaseAndItRuns) {
  ExtractorStore store(folder_);
  EXPECT_FALSE(store.Installed());
  std::vector<UpdateStage> stages;
  const UpdateResult result = UpdateOwnExtractor(
      store, settings_, [&stages](UpdateStage stage, std::int64_t, std::int64_t) { stages.push_back(stage); });
  ASSERT_EQ(result.status, UpdateStatus::kUpdated) << result.why;
  EXPECT_EQ(result.version, "2099.01.01");
  const std::optional<InstalledExtractor> installed = store.Installed();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->link, folder_ + "yt-dlp");
  EXPECT_EQ(installed->version, "2099.01.01");
  const ExtractorProbe probe = ProbeExtractor(installed->link);
  EXPECT_TRUE(probe.started) << probe.why;
  EXPECT_EQ(probe.version, "2099.01.01");
  // A first install leaves the lock file, the link and one versioned file, with no temporary files
  // left behind.
  EXPECT_EQ(NamesIn(folder_), (std::vector<std::string>{".lock", "yt-dlp", "yt-dlp-2099.01.01"}));
  EXPECT_EQ(mirror_.SumsRequests(), 1);
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
  EXPECT_NE(std::find(stages.begin(), stages.end(), UpdateStage::kDownloading), stages.end());
  // Downloading must have been reported at least once, and installing must be the last stage
  // reported.
  EXPECT_EQ(stages.back(), UpdateStage::kInstalling);
}

TEST_F(ExtractorUpdateTest, GoesThroughItsProxy) {
  TestHttpServer proxy(ForwardRequest);
  ASSERT_NE(proxy.port(), 0);
  // The proxy forwards requests to the mirror, so the update can only succeed if both downloads
  // went through it.
  settings_.proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  ExtractorStore store(folder_);
  const UpdateResult result = UpdateOwnExtractor(store, settings_);
  ASSERT_EQ(result.status, UpdateStatus::kUpdated) << result.why;
  std::vector<std::string> targets;
  for (const TestHttpServer::Request& request : proxy.requests()) targets.push_back(request.target);
  // Requests through a proxy carry the full address as their target, and the sums list is asked
  // for before the release.
  EXPECT_EQ(targets, (std::vector<std::string>{mirror_.base() + "SHA2-256SUMS", mirror_.base() + "yt-dlp"}));
  EXPECT_EQ(mirror_.SumsRequests(), 1);
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
}

TEST_F(ExtractorUpdateTest, ACurrentCopyDownloadsNothing) {
  ExtractorStore store(folder_);
  ASSERT_EQ(UpdateOwnExtractor(store, settings_).status, UpdateStatus::kUpdated);
  const UpdateResult again = UpdateOwnExtractor(store, settings_);
  EXPECT_EQ(again.status, UpdateStatus::kCurrent) << again.why;
  EXPECT_EQ(again.version, "2099.01.01");
  // The second run fetches the sums list again but not the release, because the installed copy's
  // sum already matches.
  EXPECT_EQ(mirror_.SumsRequests(), 2);
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
}

TEST_F(ExtractorUpdateTest, ANewerReleaseReplacesTheCopyAndKeepsThePreviousOne) {
  InstallOld();
  ExtractorStore store(folder_);
  ASSERT_EQ(UpdateOwnExtractor(store, settings_).status, UpdateStatus::kUpdated);
  EXPECT_EQ(store.Installed()->version, "2099.01.01");
  // After an update the previous versioned file stays beside the new one.
  EXPECT_EQ(NamesIn(folder_),
            (std::vector<std::string>{".lock", "yt-dlp", "yt-dlp-2098.01.01", "yt-dlp-2099.01.01"}));
  // A third release: only the one before it stays beside it.
  FakeReleaseOptions third;
  third.version = "2100.01.01";
  const std::string newest = MakeFakeRelease(third);
  mirror_.SetRelease(newest, SumsOf(newest));
  // With a third release, 2098.01.01 is dropped: only the immediately previous release is kept.
  ASSERT_EQ(UpdateOwnExtractor(store, settings_).status, UpdateStatus::kUpdated);
  EXPECT_EQ(NamesIn(folder_),
            (std::vector<std::string>{".lock", "yt-dlp", "yt-dlp-2099.01.01", "yt-dlp-2100.01.01"}));
}

TEST_F(ExtractorUpdateTest, EveryFailureLeavesTheOldCopyInUse) {
  FakeReleaseOptions broken;
  broken.failsVersion = true;
  const std::string brokenRelease = MakeFakeRelease(broken);
  FakeReleaseOptions brokenWhenInstalled;
  brokenWhenInstalled.failsThroughLink = true;
  const std::string brokenWhenInstalledRelease = MakeFakeRelease(brokenWhenInstalled);
  // More than the loopback server sends at once before it paces itself.
  FakeReleaseOptions large;
  // 300000 bytes of padding at 50000 bytes a second need at least 6 seconds, against the 1 second
  // limit set in the slow-mirror case.
  large.padding = 300000;
  const std::string largeRelease = MakeFakeRelease(large);
  FakeReleaseOptions older;
  older.version = "2097.01.01";
  const std::string olderRelease = MakeFakeRelease(older);
  const struct {
    const char* name;
    std::function<void(ReleaseMirror&, UpdateSettings&)> arrange;
    UpdateStatus status;
  } cases[] = {
      {"the checksum does not match",
       [](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetFault(ReleaseMirror::Fault::kWrongSums); },
       UpdateStatus::kChecksumMismatch},
      {"the download is cut off",
       [](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetFault(ReleaseMirror::Fault::kCutOff); },
       UpdateStatus::kDownloadFailed},
      {"the release fails --version",
       [&](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetRelease(brokenRelease, SumsOf(brokenRelease)); },
       UpdateStatus::kDoesNotStart},
      {"the release fails --version once installed",
       [&](ReleaseMirror& mirror, UpdateSettings&) {
         // This release passes its first check but fails when run through the link, so the store
         // has to roll back to the old copy.
         mirror.SetRelease(brokenWhenInstalledRelease, SumsOf(brokenWhenInstalledRelease));
       },
       UpdateStatus::kDoesNotStart},
      {"the mirror is down",
       [](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetFault(ReleaseMirror::Fault::kDown); },
       UpdateStatus::kNoSums},
      {"the mirror does not answer",
       [](ReleaseMirror& mirror, UpdateSettings& settings) {
         mirror.SetFault(ReleaseMirror::Fault::kSilent);
         // A 1 second stall limit makes the silent mirror fail quickly instead of after the
         // default 30 seconds.
         settings.releaseLimits.stallSeconds = 1;
       },
       UpdateStatus::kDownloadFailed},
      {"the mirror is slow",
       [&](ReleaseMirror& mirror, UpdateSettings& settings) {
         mirror.SetRelease(largeRelease, SumsOf(largeRelease));
         mirror.SetBytesPerSecond(50000);
         settings.releaseLimits.timeLimitSeconds = 1;
       },
       UpdateStatus::kDownloadFailed},
      {"the list names no release",
       [](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetRelease("", "not a checksum list\n"); },
       UpdateStatus::kNotListed},
      {"the release is older than the copy",
       [&](ReleaseMirror& mirror, UpdateSettings&) { mirror.SetRelease(olderRelease, SumsOf(olderRelease)); },
       UpdateStatus::kOlder},
      {"nothing listens there",
       [](ReleaseMirror&, UpdateSettings& settings) { settings.source = "http://127.0.0.1:9/download/"; },
       UpdateStatus::kNoSums},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh folder with the older copy installed and its own mirror, so a
    // fault set by one row cannot leak into the next.
    fs::remove_all(folder_);
    InstallOld();
    ReleaseMirror mirror(*fresh_, SumsOf(*fresh_));
    UpdateSettings settings = settings_;
    settings.source = mirror.base();
    row.arrange(mirror, settings);
    ExtractorStore store(folder_);
    const UpdateResult result = UpdateOwnExtractor(store, settings);
    EXPECT_EQ(result.status, row.status) << result.why;
    // Every failure must explain itself, and the reported version must still be the old copy's.
    EXPECT_FALSE(result.why.empty());
    EXPECT_EQ(result.version, "2098.01.01");
    ASSERT_TRUE(store.Installed());
    EXPECT_EQ(store.Installed()->version, "2098.01.01");
    EXPECT_TRUE(OldInUse());
    // Nothing half-made is left beside it.
    EXPECT_EQ(NamesIn(folder_), (std::vector<std::string>{".lock", "yt-dlp", "yt-dlp-2098.01.01"}));
  }
}

TEST_F(ExtractorUpdateTest, AnOlderReleaseIsInstalledOnlyWhenADowngradeIsAskedFor) {
  FakeReleaseOptions older;
  older.version = "2097.01.01";
  const std::string olderRelease = MakeFakeRelease(older);
  InstallOld();
  mirror_.SetRelease(olderRelease, SumsOf(olderRelease));
  ExtractorStore store(folder_);
  const UpdateResult refused = UpdateOwnExtractor(store, settings_);
  EXPECT_EQ(refused.status, UpdateStatus::kOlder) << refused.why;
  // The refusal names the offered version so a user can see what was declined.
  EXPECT_NE(refused.why.find("2097.01.01"), std::string::npos) << refused.why;
  EXPECT_EQ(store.Installed()->version, "2098.01.01");
  UpdateSettings downgrade = settings_;
  downgrade.allowDowngrade = true;
  const UpdateResult installed = UpdateOwnExtractor(store, downgrade);
  EXPECT_EQ(installed.status, UpdateStatus::kUpdated) << installed.why;
  EXPECT_EQ(store.Installed()->version, "2097.01.01");
}

TEST_F(ExtractorUpdateTest, TwoUpdatesAtOnceLeaveOneWholeCopy) {
  // Pacing the download keeps the first update holding the lock long enough for the second to wait
  // for it.
  mirror_.SetBytesPerSecond(400000);
  UpdateResult results[2];
  std::thread first([&] {
    ExtractorStore store(folder_);
    results[0] = UpdateOwnExtractor(store, settings_);
  });
  std::thread second([&] {
    ExtractorStore store(folder_);
    results[1] = UpdateOwnExtractor(store, settings_);
  });
  first.join();
  second.join();
  // The thread that wins the lock installs. The other then finds the sums matching and reports
  // current, which is why the release is requested only once.
  const int updated = (results[0].status == UpdateStatus::kUpdated) + (results[1].status == UpdateStatus::kUpdated);
  const int current = (results[0].status == UpdateStatus::kCurrent) + (results[1].status == UpdateStatus::kCurrent);
  EXPECT_EQ(updated, 1) << results[0].why << " / " << results[1].why;
  EXPECT_EQ(current, 1);
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
  EXPECT_EQ(NamesIn(folder_), (std::vector<std::string>{".lock", "yt-dlp", "yt-dlp-2099.01.01"}));
  EXPECT_EQ(ProbeExtractor(folder_ + "yt-dlp").version, "2099.01.01");
}

TEST_F(ExtractorUpdateTest, StopsWhenTold) {
  mirror_.SetFault(ReleaseMirror::Fault::kSilent);
  std::atomic<bool> stop{false};
  std::thread raiser([&] {
    // The stop is raised only after the release request has reached the silent mirror, so the stop
    // cuts a download that is underway.
    mirror_.WaitForReleaseRequests(1, 10000);
    stop = true;
  });
  ExtractorStore store(folder_);
  const UpdateResult result = UpdateOwnExtractor(store, settings_, {}, &stop);
  raiser.join();
  EXPECT_EQ(result.status, UpdateStatus::kStopped);
  // The folder was empty, and a stopped update must not leave a copy behind.
  EXPECT_FALSE(store.Installed());
}

TEST_F(ExtractorUpdateTest, ACheckBrokenOffByAStopIsNoSignOfABrokenCopy) {
  InstallOld();
  std::atomic<bool> stop{false};
  int checks = 0;
  // The check through the link is broken off: the service is stopping.
  ExtractorStore store(folder_, [&](const std::string&) {
    ExtractorProbe probe;
    if (++checks == 1) {
      probe.started = true;
      probe.version = "2099.01.01";
    } else {
      stop = true;
      probe.why = "ended by signal 9";
    }
    return probe;
  });
  // Install is called directly without the update's lock, so no lock file appears in the folder
  // afterwards.
  const InstallResult kept = store.Install(*fresh_, &stop);
  EXPECT_EQ(kept.status, InstallStatus::kInstalled) << kept.why;
  EXPECT_EQ(store.Installed()->version, "2099.01.01");
  EXPECT_EQ(NamesIn(folder_), (std::vector<std::string>{"yt-dlp", "yt-dlp-2098.01.01", "yt-dlp-2099.01.01"}));

  // Broken off at the first check: nothing new is installed, nothing is left.
  fs::remove_all(folder_);
  InstallOld();
  stop = false;
  // Here the very first check raises the stop and returns an empty probe. The installer must give
  // up with kNotWritable and why "stopped", leaving the old copy and no new file.
  ExtractorStore stopped(folder_, [&](const std::string&) {
    stop = true;
    return ExtractorProbe{};
  });
  const InstallResult none = stopped.Install(*fresh_, &stop);
  EXPECT_EQ(none.status, InstallStatus::kNotWritable);
  EXPECT_EQ(none.why, "stopped");
  EXPECT_TRUE(OldInUse());
  EXPECT_EQ(NamesIn(folder_), (std::vector<std::string>{"yt-dlp", "yt-dlp-2098.01.01"}));
}

TEST(OwnExtractorFolder, IsTheServiceStateFolderOrTheUsersDataFolder) {
  ::setenv("XDG_DATA_HOME", "/tmp/data-home", 1);
  ::unsetenv("STATE_DIRECTORY");
  // With no STATE_DIRECTORY set, the folder sits under XDG_DATA_HOME.
  EXPECT_EQ(OwnExtractorFolder(), "/tmp/data-home/polvane/extractor/");
  ::setenv("STATE_DIRECTORY", "/var/lib/polvane:/var/lib/other", 1);
  // STATE_DIRECTORY takes precedence when set, and only its first colon-separated entry is used.
  EXPECT_EQ(OwnExtractorFolder(), "/var/lib/polvane/extractor/");
  ::unsetenv("STATE_DIRECTORY");
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
