// polvane-service and its own copy of the extractor: the background update
// from a loopback mirror, --no-update, --extractor, --update-extractor,
// --version, and analyses while an update runs. Each test gives the service a
// data folder of its own and, first on its PATH, a stand-in system extractor.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "analysis/address_rows.h"
#include "fetch/fetch_body.h"
#include "fetch/worker_threads.h"
#include "extractor/extractor_store.h"
#include "extractor/test_release.h"
#include "extractor/test_runtime_release.h"
#include "testing/wait_for.h"
#include "text/gbk_literal.h"

// The test's own environment, copied into the service's with some entries replaced.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The default page for AnswerTitle. The test scripts print the same answer whatever page they get.
constexpr char kPage[] = "https://video.example/watch?v=1";

// Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back before
// the socket is closed.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// True once something listens on the loopback port; StartService uses it to wait for the service.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The whole file as text; empty when it cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test gets a folder under the temporary directory. Its bin/ holds a test system extractor
// and comes first on PATH, and its data/ serves as XDG_DATA_HOME. A loopback mirror serves the
// release made once for the whole suite. Spawn and Run start the service in that setting.
// StartService and StopService manage one running service, which TearDown stops before removing
// the folder.
class ExtractorServiceTest : public testing::Test {
 protected:
  // Made once and shared by every test. mirror_ reads it when each fixture is built, so it must
  // exist before any test starts.
  static void SetUpTestSuite() { fresh_ = new std::string(MakeFakeRelease({})); }
  static void TearDownTestSuite() { delete fresh_; }

  void SetUp() override {
    ASSERT_FALSE(fresh_->empty()) << "python3 could not make a zipapp";
    ASSERT_NE(mirror_.port(), 0);
    // The pid and the test's name keep the folders of concurrent runs and of different tests
    // apart.
    work_ = testing::TempDir() + "extractor-service-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // Whatever an earlier run of the same test left behind is removed first.
    fs::remove_all(work_);
    fs::create_directories(work_ + "bin");
    // Every test starts with a system extractor reporting 2023.03.04; tests that need another one
    // write over it.
    SetSystemExtractor("2023.03.04", "System extractor");
  }
  void TearDown() override {
    // The service is stopped before its folder is removed.
    StopService();
    fs::remove_all(work_);
    EXPECT_EQ(StopFetchWorkers(10000), 0);
  }

  // The stand-in system extractor: reports `version` and finds a video
  // titled `title`, or, with an empty title, fails with "ERROR: boom".
  void SetSystemExtractor(const std::string& version, const std::string& title) {
    // The file takes the name the service looks for on PATH, in the folder Spawn puts first there.
    const std::string path = work_ + "bin/yt-dlp";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do [ \"$a\" = --version ] && { echo " << version << "; exit 0; }; done\n"
                        << (title.empty() ? std::string("echo 'ERROR: boom' >&2; exit 1\n")
                                          : "echo '{\"title\": \"" + title +
                                                "\", \"url\": \"http://127.0.0.1:9/v.mp4\"}'\n");
    ::chmod(path.c_str(), 0755);
  }

  // A stand-in system extractor that takes JavaScript runtimes: its verbose
  // header calls node 20 unsupported and supports the deno given by path.
  void SetRuntimeAwareSystemExtractor(const std::string& version) {
    const std::string path = work_ + "bin/yt-dlp";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do [ \"$a\" = --version ] && { echo " << version << "; exit 0; }; done\n"
                        << "case \"$*\" in\n"
                        << "  *' -v '*deno:*) echo '[debug] JS runtimes: deno-2.9.6' >&2; exit 2 ;;\n"
                        << "  *' -v '*) echo '[debug] JS runtimes: node-20.20.2 (unsupported)' >&2; exit 2 ;;\n"
                        << "esac\n"
                        << "echo \"$*\" > '" << work_ << "analysed'\n"
                        << "echo '{\"title\": \"With runtime\", \"url\": \"http://127.0.0.1:9/v.mp4\"}'\n";
    ::chmod(path.c_str(), 0755);
  }

  // Where the service keeps its own extractor copy, under the XDG_DATA_HOME that Spawn sets.
  std::string OwnFolder() const { return work_ + "data/polvane/extractor/"; }

  // Runs polvane-service with `arguments` in this test's surroundings; its
  // pid. Standard output and error go to the files out`tag`.txt and err`tag`.txt.
  pid_t Spawn(const std::vector<std::string>& arguments, const std::string& tag = "") {
    // Drops PATH, XDG_DATA_HOME, STATE_DIRECTORY and every variable with the service's prefix.
    // This keeps settings from the machine running the tests away from the service.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string line(*entry);
      if (line.rfind("PATH=", 0) == 0 || line.rfind("XDG_DATA_HOME=", 0) == 0 ||
          line.rfind("POLVANE_", 0) == 0 || line.rfind("STATE_DIRECTORY=", 0) == 0) {
        continue;
      }
      environment.push_back(line);
    }
    const char* path = std::getenv("PATH");
    // The test's bin folder comes first, so its script is the system extractor the service finds.
    environment.push_back("PATH=" + work_ + "bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
    environment.push_back("XDG_DATA_HOME=" + work_ + "data");
    std::vector<std::string> argv = {POLVANE_SERVICE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    for (std::string& argument : argv) argp.push_back(argument.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& line : environment) envp.push_back(line.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null. The output and error files are truncated at each spawn,
    // so a read after Run shows only that run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = work_ + "out" + tag + ".txt";
    const std::string err = work_ + "err" + tag + ".txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // -1 when posix_spawn failed, for example when the service binary is missing.
    return spawned == 0 ? child : -1;
  }

  // Runs polvane-service to its end; its exit status (-1 when it could not start).
  int Run(const std::vector<std::string>& arguments) {
    const pid_t child = Spawn(arguments);
    if (child < 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 also when the service was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts the service on a free port with `arguments` and waits until it accepts.
  void StartService(std::vector<std::string> arguments) {
    port_ = FreePort();
    arguments.insert(arguments.begin(), {"--listen", "127.0.0.1:" + std::to_string(port_), "--allow-private-targets"});
    service_ = Spawn(arguments);
    ASSERT_GT(service_, 0);
    // Waits up to 20 s for the port to accept; on failure, the service's error log is printed.
    ASSERT_TRUE(WaitFor([this] { return Accepts(port_); }, std::chrono::seconds(20))) << ReadAll(work_ + "err.txt");
  }

  void StopService() {
    if (service_ <= 0) return;
    ::kill(service_, SIGTERM);
    // The wait reaps the service, so a following StartService or TearDown never overlaps it.
    int status = 0;
    ::waitpid(service_, &status, 0);
    service_ = -1;
  }

  // The title (GBK) of the service's answer for `page`. Answers found are
  // kept a while: a second question about the same page is answered from them.
  std::string AnswerTitle(std::string_view page = kPage) {
    // Asks the service's parse.php address on its port, with the page added by QueryAddress.
    const BodyFetch answer = FetchBody(std::string(QueryAddress(
        page, "http://127.0.0.1:" + std::to_string(port_) + "/parse.php?flag=&format=&kw=")));
    EXPECT_EQ(answer.status, BodyFetch::Status::kOk) << answer.why;
    return ExtractRows(answer.body).title;
  }

  static std::string* fresh_;
  // Built anew for each test from fresh_, so a fault, speed or release that one test sets does not
  // carry over to the next.
  ReleaseMirror mirror_{*fresh_, SumsOf(*fresh_)};
  std::string work_;
  int port_ = 0;
  pid_t service_ = -1;
};

std::string* ExtractorServiceTest::fresh_ = nullptr;

TEST_F(ExtractorServiceTest, AFreshUserGetsTheCopyInTheBackgroundAndAnalysesUseIt) {
  StartService({"--update-source", mirror_.base()});
  // "installed the extractor" in the error log marks the end of the background update; the wait is
  // up to 60 s.
  ASSERT_TRUE(WaitFor([this] { return ReadAll(work_ + "err.txt").find("installed the extractor") != std::string::npos; },
                      std::chrono::seconds(60)))
      << ReadAll(work_ + "err.txt");
  ExtractorStore store(OwnFolder());
  ASSERT_TRUE(store.Installed());
  // The release reports 2099.01.01, newer than the system's 2023.03.04, so analyses use the copy.
  EXPECT_EQ(store.Installed()->version, "2099.01.01");
  EXPECT_EQ(AnswerTitle(), "Fresh extractor");
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
  StopService();
  const std::string log = ReadAll(work_ + "err.txt");
  // The start log names the system extractor, the one in use before the update finished.
  EXPECT_NE(log.find("extractor 2023.03.04 " + work_ + "bin/yt-dlp (system)"), std::string::npos) << log;

  // The next start within the day fetches nothing.
  StartService({"--update-source", mirror_.base()});
  EXPECT_EQ(AnswerTitle(), "Fresh extractor");
  StopService();
  // One checksum request across both starts shows that the second start asked the mirror nothing.
  EXPECT_EQ(mirror_.SumsRequests(), 1);
  EXPECT_NE(ReadAll(work_ + "err.txt").find("extractor 2099.01.01 " + OwnFolder() + "yt-dlp-2099.01.01 (own copy)"),
            std::string::npos);
}

TEST_F(ExtractorServiceTest, NoUpdateFetchesNothing) {
  // Both --no-update and an explicit --extractor must turn off the update.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--no-update", "--update-source", mirror_.base()},
        std::vector<std::string>{"--extractor", work_ + "bin/yt-dlp", "--update-source", mirror_.base()}}) {
    SCOPED_TRACE(arguments[0]);
    StartService(arguments);
    EXPECT_EQ(AnswerTitle(), "System extractor");
    StopService();
    EXPECT_EQ(mirror_.SumsRequests(), 0);
    // Not even the service's own folder is created.
    EXPECT_FALSE(fs::exists(OwnFolder()));
  }
}

TEST_F(ExtractorServiceTest, TheGivenExtractorWinsOverANewerCopy) {
  // The copy (2099.01.01) is installed directly and is newer than the system's 2023.03.04.
  ASSERT_EQ(ExtractorStore(OwnFolder()).Install(*fresh_).status, InstallStatus::kInstalled);
  StartService({"--no-update"});
  EXPECT_EQ(AnswerTitle(), "Fresh extractor");
  StopService();
  // --extractor picks the older system extractor anyway.
  StartService({"--no-update", "--extractor", work_ + "bin/yt-dlp"});
  EXPECT_EQ(AnswerTitle(), "System extractor");
}

TEST_F(ExtractorServiceTest, ANewerSystemExtractorWinsOverTheCopy) {
  ASSERT_EQ(ExtractorStore(OwnFolder()).Install(*fresh_).status, InstallStatus::kInstalled);
  // 2100.01.01 is newer than the copy's 2099.01.01.
  SetSystemExtractor("2100.01.01", "Newer system extractor");
  StartService({"--no-update"});
  EXPECT_EQ(AnswerTitle(), "Newer system extractor");
}

TEST_F(ExtractorServiceTest, AFailureNamesTheVersionAndSaysToUpdateAnOldOne) {
  // An empty title makes the script fail with "ERROR: boom".
  SetSystemExtractor("2023.03.04", "");
  StartService({"--no-update"});
  // The title carries the failure. It names version 2023.03.04 as outdated, asks for the extractor
  // to be updated, and ends with the extractor's last error line.
  EXPECT_EQ(AnswerTitle(), Gbk("解析失败（解析器版本 2023.03.04 已过旧，请更新解析器）：ERROR: boom"));
}

TEST_F(ExtractorServiceTest, UpdateCommandPrintsTheOldAndNewVersion) {
  EXPECT_EQ(Run({"--update-extractor", "--update-source", mirror_.base()}), 0) << ReadAll(work_ + "err.txt");
  std::string out = ReadAll(work_ + "out.txt");
  // The progress line gives the download's total size, here the release's byte count.
  EXPECT_NE(out.find("progress: downloading " + std::to_string(fresh_->size()) + " "), std::string::npos) << out;
  EXPECT_NE(out.find("old: 2023.03.04 " + work_ + "bin/yt-dlp (system)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("new: 2099.01.01 " + OwnFolder() + "yt-dlp-2099.01.01 (own copy)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("result: updated\n"), std::string::npos) << out;

  // A second run finds the copy current and downloads nothing, so release requests stay at 1.
  EXPECT_EQ(Run({"--update-extractor", "--update-source", mirror_.base()}), 0);
  out = ReadAll(work_ + "out.txt");
  EXPECT_NE(out.find("old: 2099.01.01"), std::string::npos) << out;
  EXPECT_NE(out.find("result: current\n"), std::string::npos) << out;
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);

  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_NE(ReadAll(work_ + "out.txt").find("extractor: 2099.01.01 " + OwnFolder() + "yt-dlp-2099.01.01 (own copy)"),
            std::string::npos);

  // A newer release with wrong checksums makes the update exit with 1, and the installed copy
  // stays at 2099.01.01.
  mirror_.SetFault(ReleaseMirror::Fault::kWrongSums);
  FakeReleaseOptions newer;
  newer.version = "2100.01.01";
  const std::string release = MakeFakeRelease(newer);
  mirror_.SetRelease(release, SumsOf(release));
  EXPECT_EQ(Run({"--update-extractor", "--update-source", mirror_.base()}), 1);
  EXPECT_NE(ReadAll(work_ + "out.txt").find("result: checksum-mismatch\n"), std::string::npos);
  EXPECT_NE(ReadAll(work_ + "err.txt").find("does not match its checksum"), std::string::npos);
  EXPECT_EQ(ExtractorStore(OwnFolder()).Installed()->version, "2099.01.01");
}

TEST_F(ExtractorServiceTest, AStopWhileItAsksTheExtractorsForTheirVersionsCutsThatShort) {
  const std::string asked = work_ + "asked";
  const std::string answered = work_ + "answered";
  // A system extractor that leaves a file when it is asked, then takes 30 s before it prints its
  // version.
  std::ofstream(work_ + "bin/yt-dlp") << "#!/bin/sh\n"
                                     << "touch '" << asked << "'\n"
                                     << "sleep 30\n"
                                     << "touch '" << answered << "'\n"
                                     << "echo 2023.03.04\n";
  port_ = FreePort();
  // Spawned directly, because StartService would wait for the port.
  service_ = Spawn({"--listen", "127.0.0.1:" + std::to_string(port_), "--no-update"});
  ASSERT_GT(service_, 0);
  ASSERT_TRUE(WaitFor([&asked] { return fs::exists(asked); }, std::chrono::seconds(20))) << ReadAll(work_ + "err.txt");
  ::kill(service_, SIGTERM);
  int status = 0;
  ::waitpid(service_, &status, 0);
  service_ = -1;
  // WIFEXITED shows that the service exited by itself after SIGTERM rather than being ended by the
  // signal.
  EXPECT_TRUE(WIFEXITED(status)) << status;
  // The question was broken off, not waited for.
  EXPECT_FALSE(fs::exists(answered));
}

TEST_F(ExtractorServiceTest, TwoUpdatesAtOnceLeaveOneWholeCopy) {
  FakeReleaseOptions large;
  // At least 150000 bytes at 100000 bytes per second take over 1.5 s to send, so the two updates
  // overlap.
  large.padding = 150000;
  const std::string release = MakeFakeRelease(large);
  mirror_.SetRelease(release, SumsOf(release));
  mirror_.SetBytesPerSecond(100000);
  // The tags "1" and "2" give each run its own output and error files.
  const pid_t first = Spawn({"--update-extractor", "--update-source", mirror_.base()}, "1");
  const pid_t second = Spawn({"--update-extractor", "--update-source", mirror_.base()}, "2");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  int statuses[2] = {0, 0};
  ::waitpid(first, &statuses[0], 0);
  ::waitpid(second, &statuses[1], 0);
  EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 0) << ReadAll(work_ + "err1.txt");
  EXPECT_TRUE(WIFEXITED(statuses[1]) && WEXITSTATUS(statuses[1]) == 0) << ReadAll(work_ + "err2.txt");
  const std::string results = ReadAll(work_ + "out1.txt") + ReadAll(work_ + "out2.txt");
  // With a single release request, one run reports updated and the other reports current.
  EXPECT_NE(results.find("result: updated\n"), std::string::npos) << results;
  EXPECT_NE(results.find("result: current\n"), std::string::npos) << results;
  EXPECT_EQ(mirror_.ReleaseRequests(), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(OwnFolder())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the lock, the check time, the copy and its versioned name remain; no temporary file is
  // left.
  EXPECT_EQ(names, (std::vector<std::string>{".lock", "last-check", "yt-dlp", "yt-dlp-2099.01.01"}));
  const Bytes installed = ReadWholeFile(OwnFolder() + "yt-dlp");
  // The copy holds the whole release, byte for byte.
  EXPECT_TRUE(std::string(installed.begin(), installed.end()) == release);
}

TEST_F(ExtractorServiceTest, AnAnalysisDuringAnUpdateUsesTheCopyThatIsThere) {
  FakeReleaseOptions large;
  // At least 200000 bytes at 40000 bytes per second keep the download running for about 5 s or
  // more.
  large.padding = 200000;
  const std::string release = MakeFakeRelease(large);
  mirror_.SetRelease(release, SumsOf(release));
  mirror_.SetBytesPerSecond(40000);
  StartService({"--update-source", mirror_.base()});
  // Waits up to 20000 ms until the download has begun.
  ASSERT_TRUE(mirror_.WaitForReleaseRequests(1, 20000));
  // The download takes seconds; the analysis is answered meanwhile, by the
  // extractor that is there.
  EXPECT_EQ(AnswerTitle(), "System extractor");
  ExtractorStore store(OwnFolder());
  // Nothing is installed yet while the download runs.
  EXPECT_FALSE(store.Installed());
  ASSERT_TRUE(WaitFor([this] { return ReadAll(work_ + "err.txt").find("installed the extractor") != std::string::npos; },
                      std::chrono::seconds(60)))
      << ReadAll(work_ + "err.txt");
  // A different page, because an answer for kPage is kept and would be returned from the earlier
  // analysis.
  EXPECT_EQ(AnswerTitle("https://video.example/watch?v=2"), "Fresh extractor");
}

TEST_F(ExtractorServiceTest, WithOnlyAnUnsupportedNodeTheUpdateBringsDenoAndTheExtractorGetsIt) {
  // 2099.06.01 is newer than the copy's 2099.01.01, so the system extractor stays in use.
  SetRuntimeAwareSystemExtractor("2099.06.01");
  // A mirror for the runtime archive, which also serves the extractor's release and checksums.
  DenoMirror both(MakeFakeDenoArchive({}));
  ASSERT_NE(both.port(), 0);
  // One mirror holds the extractor's release files and deno's.
  both.AlsoServe("yt-dlp", *fresh_);
  both.AlsoServe("SHA2-256SUMS", SumsOf(*fresh_));
  // Before the update, the only runtime found is the unsupported one.
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_NE(ReadAll(work_ + "out.txt").find("JavaScript: none the extractor supports\n"), std::string::npos)
      << ReadAll(work_ + "out.txt");

  EXPECT_EQ(Run({"--update-extractor", "--update-source", both.base()}), 0) << ReadAll(work_ + "err.txt");
  const std::string out = ReadAll(work_ + "out.txt");
  // The system's extractor stays the newer one; the own deno is what it gets.
  EXPECT_NE(out.find("new: 2099.06.01 " + work_ + "bin/yt-dlp (system)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("runtime: deno 2.9.6, own copy\nruntime-result: updated\n"), std::string::npos) << out;
  // The runtime archive is fetched exactly once.
  EXPECT_EQ(both.ArchiveRequests(), 1);

  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_NE(ReadAll(work_ + "out.txt").find("JavaScript: deno 2.9.6, own copy\n"), std::string::npos)
      << ReadAll(work_ + "out.txt");

  // --no-update: the runtime is already installed, so this checks that the service finds it and
  // passes it on.
  StartService({"--no-update"});
  // The extractor is asked about runtimes while the service already answers.
  ASSERT_TRUE(WaitFor(
      [this] { return ReadAll(work_ + "err.txt").find("JavaScript: deno 2.9.6, own copy\n") != std::string::npos; },
      std::chrono::seconds(60)))
      << ReadAll(work_ + "err.txt");
  EXPECT_EQ(AnswerTitle(), "With runtime");
  const std::string analysed = ReadAll(work_ + "analysed");
  // The service passes --no-js-runtimes and then only its own runtime's path, and the recorded
  // arguments contain no "node".
  EXPECT_NE(analysed.find("--no-js-runtimes --js-runtimes deno:" + work_ + "data/polvane/runtime/deno"),
            std::string::npos)
      << analysed;
  EXPECT_EQ(analysed.find("node"), std::string::npos) << analysed;
}

}  // namespace
