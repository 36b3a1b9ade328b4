// The own deno, updated from a release mirror on loopback: a stand-in
// archive holding a script named "deno", and its ".sha256sum".
#include "extractor/runtime_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "extractor/runtime_keeper.h"
#include "extractor/test_runtime_release.h"
#include "fetch/worker_threads.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A missing folder yields an empty list, because the error is swallowed; sorting lets the tests
// compare whole listings, hidden ".lock" included.
std::vector<std::string> RuntimeFolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each row feeds one checksum file to ArchiveSum for the x86_64 archive name, covering separators,
// paths, letter case, another archive's line, bad hashes and an empty file.
TEST(RuntimeArchiveSum, ReadsTheChecksumOfTheArchiveNamed) {
  const std::string hex(64, 'a');
  const struct {
    const char* name;
    std::string file;
    std::string sum;
  } cases[] = {
      {"hash and name", hex + "  deno-x86_64-unknown-linux-gnu.zip\n", hex},
      {"binary mark", hex + " *deno-x86_64-unknown-linux-gnu.zip\r\n", hex},
      {"a path before the name", hex + "  target/release/deno-x86_64-unknown-linux-gnu.zip\n", hex},
      {"the hash alone, upper case", std::string(64, 'A') + "\n", hex},
      {"another archive's", hex + "  deno-aarch64-unknown-linux-gnu.zip\n", ""},
      {"too short", std::string(63, 'a') + "  deno-x86_64-unknown-linux-gnu.zip\n", ""},
      {"not hex", std::string(64, 'g') + "\n", ""},
      {"empty", "", ""},
  };
  for (const auto& row : cases) {
    // Labels any failing expectation with its row, since all rows share one EXPECT.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ArchiveSum(row.file, "deno-x86_64-unknown-linux-gnu.zip"), row.sum);
  }
}

class RuntimeUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without an archive name every update would end in kNotListed, so the fixture refuses to run
    // at all.
    ASSERT_FALSE(DenoArchiveName().empty()) << "deno has no release for this machine";
    // The default options give the version 2.9.6 that the tests expect after a first install.
    good_ = MakeFakeDenoArchive({});
    ASSERT_FALSE(good_.empty()) << "python3 could not make a zip archive";
    mirror_ = std::make_unique<DenoMirror>(good_);
    ASSERT_NE(mirror_->port(), 0);
    ASSERT_FALSE(folder_.path().empty());
    // Points every update in these tests at the local mirror instead of the real release address.
    settings_.source = mirror_->base();
  }
  void TearDown() override { EXPECT_EQ(StopFetchWorkers(10000), 0); }

  std::string good_;
  std::unique_ptr<DenoMirror> mirror_;
  TestFolder folder_{"runtime-update"};
  RuntimeUpdateSettings settings_;
};

// Checks the layout after a first install: the link, one versioned folder holding the program and
// its sum, and the lock file.
TEST_F(RuntimeUpdateTest, InstallsAGoodArchiveWholeAndThenFindsItCurrent) {
  RuntimeStore store(folder_.path());
  const UpdateResult first = UpdateOwnRuntime(store, settings_);
  EXPECT_EQ(first.status, UpdateStatus::kUpdated) << first.why;
  EXPECT_EQ(first.version, "2.9.6");
  const std::optional<InstalledRuntime> installed = store.Installed();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->link, folder_.In("deno"));
  EXPECT_EQ(DenoVersion(installed->link), "2.9.6");
  EXPECT_EQ(RuntimeFolderNames(folder_.path()), (std::vector<std::string>{".lock", "deno", "deno-2.9.6"}));
  EXPECT_EQ(RuntimeFolderNames(folder_.In("deno-2.9.6")), (std::vector<std::string>{"archive-sha256", "deno"}));

  const UpdateResult again = UpdateOwnRuntime(store, settings_);
  EXPECT_EQ(again.status, UpdateStatus::kCurrent) << again.why;
  // A second run finds the same sum and must not fetch the archive again, so the count stays at
  // one.
  EXPECT_EQ(mirror_->ArchiveRequests(), 1);

  // A newer release takes its place; the one before stays for a rollback.
  mirror_->SetArchive(MakeFakeDenoArchive({"2.10.0"}));
  EXPECT_EQ(UpdateOwnRuntime(store, settings_).status, UpdateStatus::kUpdated);
  EXPECT_EQ(DenoVersion(folder_.In("deno")), "2.10.0");
  EXPECT_EQ(RuntimeFolderNames(folder_.path()),
            (std::vector<std::string>{".lock", "deno", "deno-2.10.0", "deno-2.9.6"}));
}

// Each permission change is undone before the next is tried, so every EXPECT_FALSE tests one cause
// alone and the final EXPECT_TRUE shows the release is accepted again.
TEST_F(RuntimeUpdateTest, ARuntimeOthersMayChangeIsNotRun) {
  RuntimeStore store(folder_.path());
  ASSERT_EQ(UpdateOwnRuntime(store, settings_).status, UpdateStatus::kUpdated);
  ASSERT_TRUE(store.Installed());
  const std::string program = folder_.In("deno-2.9.6/deno");
  ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
  EXPECT_FALSE(store.Installed()) << "a program everyone may write was taken";
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder_.In("deno-2.9.6").c_str(), 0777), 0);
  EXPECT_FALSE(store.Installed()) << "a release folder everyone may write was taken";
  ASSERT_EQ(::chmod(folder_.In("deno-2.9.6").c_str(), 0755), 0);
  EXPECT_TRUE(store.Installed());
  // Changing a file's owner needs root, so the ownership case runs only there.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user (here: nobody)";
  ASSERT_EQ(::lchown(program.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(store.Installed()) << "a program another user owns was taken";
}

// Each row fails an update in a different way, once over an installed 2.9.6 and once over an empty
// folder, and then checks that nothing visible changed.
TEST_F(RuntimeUpdateTest, AnArchiveThatFailsLeavesTheRuntimeInUse) {
  const struct {
    const char* name;
    DenoMirror::Fault fault;
    FakeDenoOptions archive;
    bool installedBefore;
    UpdateStatus status;
  } cases[] = {
      {"a wrong checksum", DenoMirror::Fault::kWrongSum, {"3.0.0"}, true, UpdateStatus::kChecksumMismatch},
      {"a wrong checksum, nothing before", DenoMirror::Fault::kWrongSum, {"3.0.0"}, false,
       UpdateStatus::kChecksumMismatch},
      {"a cut-off download", DenoMirror::Fault::kCutOff, {"3.0.0"}, true, UpdateStatus::kDownloadFailed},
      {"a cut-off download, nothing before", DenoMirror::Fault::kCutOff, {"3.0.0"}, false,
       UpdateStatus::kDownloadFailed},
      {"a program that does not start", DenoMirror::Fault::kNone, {"3.0.0", true}, true, UpdateStatus::kDoesNotStart},
      {"no program in the archive", DenoMirror::Fault::kNone, {"3.0.0", false, false, "bin/node"}, true,
       UpdateStatus::kDoesNotStart},
      {"one that fails where it is installed", DenoMirror::Fault::kNone, {"3.0.0", false, true}, true,
       UpdateStatus::kDoesNotStart},
      {"one that fails where it is installed, nothing before", DenoMirror::Fault::kNone, {"3.0.0", false, true},
       false, UpdateStatus::kDoesNotStart},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // A fresh folder per row keeps one row's install or leftovers from affecting the next.
    TestFolder folder("runtime-refused");
    RuntimeStore store(folder.path());
    // The mirror is reset to the good archive without a fault before any install the row needs,
    // since the previous row left its own fault and archive in place.
    mirror_->SetFault(DenoMirror::Fault::kNone);
    mirror_->SetArchive(good_);
    if (row.installedBefore) {
      ASSERT_EQ(UpdateOwnRuntime(store, settings_).status, UpdateStatus::kUpdated);
    }
    // The listing before the failing update; an equal listing afterwards shows that no temporary
    // folder or half-made release was left.
    const std::vector<std::string> before = RuntimeFolderNames(folder.path());
    const std::string archive = MakeFakeDenoArchive(row.archive);
    ASSERT_FALSE(archive.empty());
    mirror_->SetArchive(archive);
    mirror_->SetFault(row.fault);
    const UpdateResult result = UpdateOwnRuntime(store, settings_);
    EXPECT_EQ(result.status, row.status) << result.why;
    EXPECT_FALSE(result.why.empty());
    if (row.installedBefore) {
      EXPECT_EQ(result.version, "2.9.6");
      EXPECT_EQ(DenoVersion(folder.In("deno")), "2.9.6");
      EXPECT_EQ(RuntimeFolderNames(folder.path()), before);
    } else {
      EXPECT_FALSE(store.Installed());
      // With nothing installed before, a failure must leave only the lock file the update created.
      EXPECT_EQ(RuntimeFolderNames(folder.path()), std::vector<std::string>{".lock"});
    }
  }
}

// A stand-in extractor whose verbose header calls node 20 unsupported and
// supports the deno it is given by path.
constexpr char kNodeRefusingExtractor[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 2099.01.01; exit 0; }; done\n"
    "case \"$*\" in\n"
    "  *deno:*) echo '[debug] JS runtimes: deno-2.9.6' >&2 ;;\n"
    "  *) echo '[debug] JS runtimes: node-20.20.2 (unsupported)' >&2 ;;\n"
    "esac\n"
    "echo 'yt-dlp: error: You must provide at least one URL.' >&2\n"
    "exit 2\n";

// Gives an empty path when the script cannot be written or made executable, which the test asserts
// against.
std::string WriteNodeRefusingExtractor(const TestFolder& folder) {
  const std::string path = folder.Put("yt-dlp", kNodeRefusingExtractor);
  if (path.empty() || ::chmod(path.c_str(), 0755) != 0) return std::string();
  return path;
}

// The extractor at first reports only an unsupported node, so the selection passes no runtime
// arguments and flags noJsRuntime; one look by the keeper must then fetch deno and pass it by
// path.
TEST_F(RuntimeUpdateTest, WithOnlyAnUnsupportedNodeTheExtractorGetsTheOwnDeno) {
  TestFolder programs("runtime-extractor");
  const std::string extractor = WriteNodeRefusingExtractor(programs);
  ASSERT_FALSE(extractor.empty());
  RuntimeStore store(folder_.path());
  ExtractorSelection::Settings choice;
  choice.explicitProgram = extractor;
  choice.systemProgram = programs.In("no-system-yt-dlp");
  choice.log = nullptr;
  choice.ownRuntime = store.link();
  ExtractorSelection selection(choice);
  selection.Probe();
  // Before the keeper runs, no usable runtime is known, so the extractor is given no runtime
  // arguments.
  EXPECT_TRUE(selection.Current().arguments.empty());
  EXPECT_TRUE(selection.Current().noJsRuntime);

  RuntimeKeeper keeper(selection, store, settings_, nullptr);
  std::atomic<bool> stop{false};
  keeper.Look(stop);
  const ChosenExtractor chosen = selection.Current();
  EXPECT_EQ(chosen.arguments, (std::vector<std::string>{"--no-js-runtimes", "--js-runtimes", "deno:" + store.link()}));
  EXPECT_FALSE(chosen.noJsRuntime);
  ASSERT_TRUE(chosen.jsRuntime);
  EXPECT_EQ(DescribeJsRuntime(*chosen.jsRuntime), "deno 2.9.6, own copy");
  // Once a day: the next look fetches nothing.
  keeper.Look(stop);
  EXPECT_EQ(mirror_->ArchiveRequests(), 1);
}

// A supported node on the machine is passed as "node", and the own deno is neither fetched nor
// installed.
TEST_F(RuntimeUpdateTest, ASupportedRuntimeOnTheMachineIsUsedAndNoneIsFetched) {
  TestFolder programs("runtime-extractor");
  const std::string extractor = programs.Put(
      "yt-dlp",
      "#!/bin/sh\n"
      "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 2099.01.01; exit 0; }; done\n"
      "echo '[debug] JS runtimes: node-22.12.0' >&2\n"
      "exit 2\n");
  ASSERT_EQ(::chmod(extractor.c_str(), 0755), 0);
  RuntimeStore store(folder_.path());
  ExtractorSelection::Settings choice;
  choice.explicitProgram = extractor;
  choice.systemProgram = programs.In("no-system-yt-dlp");
  choice.log = nullptr;
  choice.ownRuntime = store.link();
  ExtractorSelection selection(choice);
  selection.Probe();
  RuntimeKeeper keeper(selection, store, settings_, nullptr);
  std::atomic<bool> stop{false};
  keeper.Look(stop);
  // Nothing needs updating, since no own runtime is wanted.
  EXPECT_FALSE(keeper.UpdateNow());
  EXPECT_EQ(selection.Current().arguments, (std::vector<std::string>{"--no-js-runtimes", "--js-runtimes", "node"}));
  EXPECT_EQ(mirror_->ArchiveRequests(), 0);
  EXPECT_FALSE(store.Installed());
}

// The keeper first fetches nothing because the chosen extractor takes no runtime options; once an
// extractor that takes them and refuses node 20 is installed, the next look fetches deno once and
// passes it.
TEST_F(RuntimeUpdateTest, AnExtractorUpdateThatBringsOneTakingRuntimesBringsDenoToo) {
  TestFolder programs("runtime-extractor");
  // The system's extractor knows no runtimes, as Debian 12's does not.
  const std::string system = programs.Put(
      "yt-dlp",
      "#!/bin/sh\n"
      "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 2023.03.04; exit 0; }; done\n"
      "echo 'yt-dlp: error: no such option: --no-js-runtimes' >&2\n"
      "exit 2\n");
  ASSERT_EQ(::chmod(system.c_str(), 0755), 0);
  TestFolder extractors("runtime-own-extractor");
  ExtractorStore extractorStore(extractors.path());
  RuntimeStore store(folder_.path());
  ExtractorSelection::Settings choice;
  choice.store = &extractorStore;
  choice.systemProgram = system;
  choice.log = nullptr;
  choice.ownRuntime = store.link();
  ExtractorSelection selection(choice);
  selection.Probe();
  RuntimeKeeper keeper(selection, store, settings_, nullptr);
  // NoteAsked runs before the look so that the keeper's look happens with the extractor already
  // asked for.
  keeper.NoteAsked();
  std::atomic<bool> stop{false};
  keeper.Look(stop);
  EXPECT_TRUE(selection.Current().arguments.empty());
  EXPECT_EQ(mirror_->ArchiveRequests(), 0);

  // The daily update installs a release that takes runtimes and refuses node 20.
  ASSERT_EQ(extractorStore.Install(kNodeRefusingExtractor).status, InstallStatus::kInstalled);
  keeper.Look(stop);
  const ChosenExtractor chosen = selection.Current();
  EXPECT_EQ(chosen.version, "2099.01.01");
  EXPECT_EQ(chosen.arguments, (std::vector<std::string>{"--no-js-runtimes", "--js-runtimes", "deno:" + store.link()}));
  EXPECT_EQ(mirror_->ArchiveRequests(), 1);
}

}  // namespace
