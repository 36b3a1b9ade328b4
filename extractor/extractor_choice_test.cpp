/*
 * Tests the choice of extractor. NewestStarted is checked against a table. ExtractorSelection is
 * driven by TableProber, which answers probes from a map, and by a real ExtractorStore in a
 * temporary folder; the log goes to a temporary file that Log() reads back. One test runs a shell
 * release across an update to show that a run keeps its file, and the last one feeds FindRuntime
 * canned answers.
 */
#include "extractor/extractor_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "extractor/extractor_run.h"
#include "testing/wait_for.h"

namespace {

// A probe of a program that started and reported `version`.
ExtractorProbe Started(const std::string& version) {
  ExtractorProbe probe;
  probe.started = true;
  probe.version = version;
  return probe;
}

// A probe of a program that did not start. `absent` marks one that is not installed at all, which
// ProbeExtractors does not log for the system program.
ExtractorProbe NotStarted(const std::string& why, bool absent = false) {
  ExtractorProbe probe;
  probe.why = why;
  probe.absent = absent;
  return probe;
}

// The rows cover empty input, numeric rather than text comparison ("2023.10.07" beats
// "2023.9.30"), ties going to the first candidate, and skipping candidates that did not start.
TEST(NewestStarted, TakesTheNewestThatStarted) {
  const struct {
    const char* name;
    std::vector<ExtractorCandidate> candidates;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"the newer of two", {{"a", "own copy", Started("2023.03.04")}, {"b", "system", Started("2025.01.15")}}, 1},
      {"numbers, not text", {{"a", "own copy", Started("2023.10.07")}, {"b", "system", Started("2023.9.30")}}, 0},
      {"equals: the first", {{"a", "own copy", Started("2025.01.15")}, {"b", "system", Started("2025.01.15")}}, 0},
      {"a newer one that does not start is skipped",
       {{"a", "own copy", NotStarted("ended with status 1")}, {"b", "system", Started("2023.03.04")}}, 1},
      {"none starts", {{"a", "own copy", NotStarted("x")}, {"b", "system", NotStarted("y", true)}}, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NewestStarted(row.candidates), row.chosen);
  }
}

// Probes answered from a table by program; a program not in it is absent.
struct TableProber {
  std::map<std::string, ExtractorProbe> answers;
  ExtractorProbe operator()(const std::string& program) const {
    const auto found = answers.find(program);
    // The default message has no "python3", so an unknown program leaves missing empty and, as the
    // system program, is not logged.
    return found != answers.end() ? found->second : NotStarted("cannot be started: No such file or directory", true);
  }
};

class ExtractorSelectionTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart; remove_all clears whatever an
    // earlier run left.
    folder_ = testing::TempDir() + "extractor-choice-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(folder_);
    log_ = std::tmpfile();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    std::fclose(log_);
  }
  std::string Log() {
    // Reads the whole log from its start; the file stays open for later writes.
    std::rewind(log_);
    std::string text;
    for (int c; (c = std::fgetc(log_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }
  // Installs a copy whose checks report `version`.
  void InstallOwn(const std::string& version) {
    // The store's checker answers with `version`, and the tests then expect the copy at folder_
    // plus "yt-dlp-" plus that version. On failure, ASSERT_EQ here ends only this helper.
    ExtractorStore store(folder_, [version](const std::string&) { return Started(version); });
    ASSERT_EQ(store.Install("#!/bin/sh\necho " + version + "\n").status, InstallStatus::kInstalled);
  }

  std::string folder_;
  std::FILE* log_ = nullptr;
};

// Each row gives the own copy's installed version and its probe answer, the system's answer, and
// the expected program, version and missing interpreter, plus whether the own copy's skip line was
// logged.
TEST_F(ExtractorSelectionTest, ChoosesByTheRules) {
  const struct {
    const char* name;
    std::string explicitProgram;
    std::string ownVersion;  // empty: no own copy
    ExtractorProbe own;      // how the own copy answers
    ExtractorProbe system;
    std::string program;  // "own" for the own copy's link
    std::string version;
    std::string missing;
    bool logged;
  } cases[] = {
      {"only the system's", "", "", {}, Started("2023.03.04"), "yt-dlp", "2023.03.04", "", false},
      {"a newer own copy", "", "2099.01.01", Started("2099.01.01"), Started("2023.03.04"), "own", "2099.01.01", "",
       false},
      {"a newer system", "", "2023.01.01", Started("2023.01.01"), Started("2023.03.04"), "yt-dlp", "2023.03.04", "",
       false},
      {"--extractor wins over newer ones", "/opt/old-extractor", "2099.01.01", Started("2099.01.01"),
       Started("2099.02.02"), "/opt/old-extractor", "2000.01.01", "", false},
      {"an own copy that does not start is skipped", "", "2099.01.01", NotStarted("ended with status 1 (boom)"),
       Started("2023.03.04"), "yt-dlp", "2023.03.04", "", true},
      {"python3 missing", "", "2099.01.01",
       NotStarted("ended with status 127 (/usr/bin/env: 'python3': No such file or directory)"),
       NotStarted("cannot be started: No such file or directory", true), "yt-dlp", "", "python3", true},
      {"nothing at all", "", "", {}, NotStarted("cannot be started: No such file or directory", true), "yt-dlp", "",
       "", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Every row starts from an empty folder and an emptied log, so no copy or log line carries
    // over between rows.
    std::filesystem::remove_all(folder_);
    std::freopen(nullptr, "w+", log_);
    TableProber prober;
    if (!row.ownVersion.empty()) InstallOwn(row.ownVersion);
    prober.answers[folder_ + "yt-dlp-" + row.ownVersion] = row.own;
    prober.answers["yt-dlp"] = row.system;
    prober.answers["/opt/old-extractor"] = Started("2000.01.01");
    // A second store on the same folder, used only to read the link that InstallOwn set.
    ExtractorStore store(folder_);
    ExtractorSelection::Settings settings;
    settings.explicitProgram = row.explicitProgram;
    settings.store = &store;
    settings.probe = prober;
    settings.log = log_;
    // Empty, so FindRuntime returns at once and no runtime arguments enter the choice.
    settings.askRuntimes = {};
    ExtractorSelection selection(settings);
    selection.Probe();
    const ChosenExtractor chosen = selection.Current();
    EXPECT_EQ(chosen.program, row.program == "own" ? folder_ + "yt-dlp-" + row.ownVersion : row.program);
    EXPECT_EQ(chosen.version, row.version);
    EXPECT_EQ(chosen.missing, row.missing);
    // Only the own copy's skip line starts with the folder path. The system's absent program is
    // never logged, so "python3 missing" logs the own copy alone.
    EXPECT_EQ(Log().find("skipping the extractor " + folder_ + "yt-dlp") != std::string::npos, row.logged) << Log();
  }
}

// A copy installed after Probe() is taken by the next Current() with the version it was installed
// with. The probe counter shows that it was not asked again.
TEST_F(ExtractorSelectionTest, TakesACopyInstalledMeanwhileWithoutAskingIt) {
  TableProber prober;
  prober.answers["yt-dlp"] = Started("2023.03.04");
  int asked = 0;
  ExtractorStore store(folder_);
  ExtractorSelection::Settings settings;
  settings.store = &store;
  settings.probe = [&prober, &asked](const std::string& program) {
    ++asked;
    return prober(program);
  };
  settings.log = log_;
  settings.askRuntimes = {};
  ExtractorSelection selection(settings);
  selection.Probe();
  EXPECT_EQ(selection.Current().version, "2023.03.04");
  const int askedAtStart = asked;
  InstallOwn("2099.01.01");
  const ChosenExtractor chosen = selection.Current();
  EXPECT_EQ(chosen.program, folder_ + "yt-dlp-2099.01.01");
  EXPECT_EQ(chosen.version, "2099.01.01");
  EXPECT_EQ(chosen.origin, "own copy");
  EXPECT_EQ(asked, askedAtStart);
}

// A stand-in release that says it started, waits for the "go" file beside
// it, and then reads its own program file again, as Python reads the
// release's archive while it runs: it ends with 3 when that file is no
// longer the program it started as.
std::string SlowRelease(const std::string& folder, const std::string& mark) {
  // The script touches "started" and polls for "go" every 0.05 s. It then greps "$0", the path it
  // was run by, for its mark line: if the file was replaced it exits 3, otherwise it prints JSON
  // with the mark as the title.
  return "#!/bin/sh\n# " + mark + "\n: > '" + folder + "started'\nwhile [ ! -e '" + folder +
         "go' ]; do sleep 0.05; done\ngrep -q '^# " + mark + "$' \"$0\" || exit 3\necho '{\"title\": \"" + mark +
         "\"}'\n";
}

// Probe() is never called: Current() alone finds the own copy, because the link's file differs
// from the empty ownFile_. The empty TableProber leaves the system program absent.
TEST_F(ExtractorSelectionTest, ARunKeepsItsCopyWhileAnUpdateMovesTheLink) {
  const std::string work = folder_ + "work/";
  std::filesystem::create_directories(work);
  const auto reports = [](const std::string& version) {
    return [version](const std::string&) { return Started(version); };
  };
  ExtractorStore first(folder_, reports("2099.01.01"));
  ASSERT_EQ(first.Install(SlowRelease(work, "first-release")).status, InstallStatus::kInstalled);
  ExtractorStore store(folder_);
  ExtractorSelection::Settings settings;
  settings.store = &store;
  settings.probe = TableProber{};
  settings.log = log_;
  settings.askRuntimes = {};
  ExtractorSelection selection(settings);
  const ChosenExtractor chosen = selection.Current();
  ASSERT_EQ(chosen.origin, "own copy");
  RunResult run;
  std::thread analysis([&] { run = RunExtractor({chosen.program, "-J", "--", "http://h/page"}); });
  // The update comes while the run is under way.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(work + "started"); }));
  ExtractorStore updater(folder_, reports("2099.02.02"));
  // This moves the link to yt-dlp-2099.02.02, while the run still holds the resolved path of the
  // first release, so grep there still finds its mark.
  ASSERT_EQ(updater.Install(SlowRelease(work, "second-release")).status, InstallStatus::kInstalled);
  // Lets the waiting script go on.
  std::ofstream(work + "go") << "";
  analysis.join();
  EXPECT_EQ(run.status, RunStatus::kExited);
  EXPECT_EQ(run.exitCode, 0) << "the run's program changed under it";
  EXPECT_NE(run.output.find("first-release"), std::string::npos) << run.output;
  // The next run takes the new copy.
  EXPECT_EQ(selection.Current().program, folder_ + "yt-dlp-2099.02.02");
}

// With no store, the system program is the only candidate. askRuntimes returns each row's -v
// header, or nothing for an extractor that could not be asked.
TEST_F(ExtractorSelectionTest, TheExtractorIsGivenOnlyARuntimeItSaysItSupports) {
  const struct {
    const char* name;
    std::optional<std::string> header;  // what -v prints; nothing: it could not be asked
    std::vector<std::string> arguments;
    bool noJsRuntime;
  } cases[] = {
      {"a supported node is used as it is", "[debug] JS runtimes: node-22.3.0\n",
       {"--no-js-runtimes", "--js-runtimes", "node"}, false},
      {"node 20, called unsupported, is not passed", "[debug] JS runtimes: node-20.20.2 (unsupported)\n", {}, true},
      {"none at all", "[debug] JS runtimes: none\n", {}, true},
      {"a release that knows no runtimes gets none and misses none",
       "[debug] Command-line config: ['-v', '--no-js-runtimes']\n\nyt-dlp: error: no such option: --no-js-runtimes\n",
       {}, false},
      {"an extractor that could not be asked", std::nullopt, {}, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TableProber prober;
    prober.answers["yt-dlp"] = Started("2099.01.01");
    ExtractorSelection::Settings settings;
    settings.probe = prober;
    settings.log = log_;
    settings.askRuntimes = [&row](const std::vector<std::string>& command) -> std::optional<std::string> {
      // FindRuntime asks the program that Current() names.
      EXPECT_EQ(command[0], "yt-dlp");
      return row.header;
    };
    ExtractorSelection selection(settings);
    selection.Probe();
    const ChosenExtractor chosen = selection.Current();
    EXPECT_EQ(chosen.arguments, row.arguments);
    EXPECT_EQ(chosen.noJsRuntime, row.noJsRuntime);
    // A runtime is given exactly when arguments were added.
    EXPECT_EQ(chosen.jsRuntime.has_value(), !row.arguments.empty());
  }
}

}  // namespace
