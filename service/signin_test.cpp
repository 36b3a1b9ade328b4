// Signing in from the command line, end to end: polvane-links, the service
// (its own on a Unix socket, or one on TCP) and the real extractor against a
// loopback site whose members' video needs a session cookie
// (testing/signin_site.py). Needs python3, yt-dlp and ffmpeg.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/address_rows.h"
#include "extractor/worker_pool.h"
#include "service/cookie_folder.h"
#include "service/login_needed.h"
#include "service/parse_service.h"
#include "testing/child_process.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"
#include "text/code_page.h"

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone; no links are
// followed.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// A port of 127.0.0.1 that was free a moment ago.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  // Binding with sin_port left at 0 lets the kernel pick an unused loopback port, which
  // getsockname reads back. On any failure the port stays 0. Closing the socket frees the port
  // again, so another process may take it before the service binds it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// With csv=p=0 ffprobe prints only the duration number and a newline. The result is empty when
// ffprobe prints nothing, which is why the test also checks that a duration is not empty.
std::string Duration(const std::string& path) {
  return RunChild({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).out;
}

// polvane-service on TCP with the real extractor (or `extractor`), its log
// in `log`, its runtime folder `runtime`.
class TcpService {
 public:
  // The port is picked before the child starts and is then passed to it. The loopback site is
  // reached with --allow-private-targets given on every start.
  TcpService(const std::string& log, const std::string& runtime, const std::string& tokenFile,
             const std::string& extractor = {})
      : port_(FreePort()), log_(log) {
    std::vector<std::string> command = {POLVANE_SERVICE_PATH, "--listen", "127.0.0.1:" + std::to_string(port_),
                                        "--allow-private-targets", "--no-update"};
    // An empty tokenFile leaves out --token altogether; ATcpServiceWithoutATokenRefusesTheLogin
    // depends on that.
    if (!tokenFile.empty()) command.insert(command.end(), {"--token", tokenFile});
    if (!extractor.empty()) command.insert(command.end(), {"--extractor", extractor});
    // XDG_RUNTIME_DIR is the test's runtime folder. The kill test expects the handed cookie files
    // under runtime + "/polvane/cookies/service-".
    child_ = std::make_unique<BackgroundChild>(
        command, log, std::vector<std::pair<std::string, std::string>>{{"XDG_RUNTIME_DIR", runtime}});
    // Readiness comes from the text "listening on" in the log. A timeout does not throw; it leaves
    // listening_ false, and each caller asserts listening().
    listening_ = WaitFor([this] { return Content(log_).find("listening on") != std::string::npos; });
  }
  bool listening() const { return listening_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // SIGKILL gives the service no chance to clean up after itself, which is what the kill test
  // needs.
  int Kill() { return child_->Stop(SIGKILL); }

 private:
  int port_;
  std::string log_;
  std::unique_ptr<BackgroundChild> child_;
  bool listening_ = false;
};

class SignIn : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new TestFolder("signin");
    const std::string video = work_->In("members.mp4");
    // Makes a 2 second 160x120 test-pattern clip with a sine-tone AAC track. -shortest ends the
    // file with the shorter of the two inputs.
    RunChild({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi",
              "-i", "sine=duration=2", "-c:v", "libx264", "-c:a", "aac", "-shortest", video});
    // The site writes its chosen port into the port file, which the next line polls for.
    site_ = new BackgroundChild({"python3", POLVANE_SIGNIN_SITE, "--video", video, "--port-file", work_->In("port")},
                                work_->In("site.log"));
    // The early returns here and below leave site_base_ or session_ empty. SetUp then fails each
    // test with a message instead of the suite setup aborting.
    if (!WaitFor([] { return !Content(work_->In("port")).empty(); })) return;
    site_base_ = "http://127.0.0.1:" + std::to_string(std::stoi(Content(work_->In("port"))));
    // Signing in as a browser would; the session becomes a cookie file.
    httplib::Client client(site_base_);
    const httplib::Result signed_in = client.Post("/login", "user=member&password=secret",
                                                  "application/x-www-form-urlencoded");
    // Only a 303 answer counts as a successful sign-in.
    if (!signed_in || signed_in->status != 303) return;
    const std::string set = signed_in->get_header_value("Set-Cookie");
    // Takes the text between the first '=' and the first ';', e.g. "session=abc; Path=/" gives
    // "abc". Without a ';' the count is huge and substr stops at the end.
    session_ = set.substr(set.find('=') + 1, set.find(';') - set.find('=') - 1);
    cookie_file_ = work_->In("cookies.txt");
    // Netscape format, tab-separated: domain (the #HttpOnly_ prefix marks an HttpOnly cookie),
    // subdomains, path, secure, expiry 0, name, value. The name is always written as "session".
    std::ofstream(cookie_file_) << "# Netscape HTTP Cookie File\n#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t"
                                << session_ << "\n";
    ::chmod(cookie_file_.c_str(), 0600);
    token_file_ = work_->In("token");
    // The TCP services and RunWith all read this token file. It is given mode 0600 like the cookie
    // file.
    std::ofstream(token_file_) << "a-token-for-the-test\n";
    ::chmod(token_file_.c_str(), 0600);
  }
  static void TearDownTestSuite() {
    // The site process is deleted before the folder that holds its video and port file.
    delete site_;
    delete work_;
    site_ = nullptr;
    work_ = nullptr;
  }
  // Runs before each test, so every test reports a broken suite setup with its own message.
  void SetUp() override {
    ASSERT_FALSE(site_base_.empty()) << Content(work_->In("site.log"));
    ASSERT_FALSE(session_.empty()) << "the site did not sign the test in";
    ASSERT_TRUE(Exists(work_->In("members.mp4"))) << "ffmpeg made no video";
  }

  static std::string Members() { return site_base_ + "/members"; }

  // polvane-links with its own service (a Unix socket) in a runtime folder
  // of the test's.
  ChildRun RunOwn(std::vector<std::string> arguments) {
    // There is no --service, so polvane-links starts its own service on a Unix socket under
    // own_runtime_. The folder gets mode 0700, and mkdir's result is ignored so a second call in
    // one test still works. Data, temporary files and extractor updates are all kept inside the
    // test's folder.
    std::vector<std::string> command = {POLVANE_LINKS_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ::mkdir(own_runtime_.c_str(), 0700);
    return RunChild(command, {"",
                              {{"XDG_RUNTIME_DIR", own_runtime_},
                               {"XDG_DATA_HOME", folder_.In("data")},
                               {"TMPDIR", folder_.path()},
                               {"POLVANE_EXTRACTOR_UPDATES", "off"}},
                              ""});
  }
  ChildRun RunWith(const TcpService& service, std::vector<std::string> arguments) {
    // Every TCP run passes the suite's token file, so the service can accept the login.
    std::vector<std::string> command = {POLVANE_LINKS_PATH, "--service", service.address(), "--token", token_file_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunChild(command);
  }
  // Says where a log holds the session's value.
  void ExpectNoLoginIn(const std::string& log, const std::string& name) {
    // An empty session_ would be found at position 0 in any log; SetUp's check rules that out.
    EXPECT_EQ(log.find(session_), std::string::npos) << name << " holds the login:\n" << log;
  }

  // These statics are shared by all tests of the suite and set once in SetUpTestSuite.
  static TestFolder* work_;
  static BackgroundChild* site_;
  static std::string site_base_;
  static std::string session_;
  static std::string cookie_file_;
  static std::string token_file_;
  // folder_ must stay declared before own_runtime_, because members start in declaration order and
  // own_runtime_ is made from folder_.
  TestFolder folder_{"signin-case"};
  std::string own_runtime_ = folder_.In("run");
};

TestFolder* SignIn::work_ = nullptr;
BackgroundChild* SignIn::site_ = nullptr;
std::string SignIn::site_base_;
std::string SignIn::session_;
std::string SignIn::cookie_file_;
std::string SignIn::token_file_;

TEST_F(SignIn, TheCookieFileListsAndDownloadsTheMembersVideoWhole) {
  const ChildRun listed = RunOwn({"--cookies", cookie_file_, Members()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // The line holds, separated by tabs, the index, the title and the direct address the site serves
  // to a signed-in member.
  EXPECT_EQ(listed.out, "1\tMembers video (1)\t" + site_base_ + "/members/video.mp4\n") << listed.err;
  ExpectNoLoginIn(listed.err, "the own service's log");

  const std::string runtime = folder_.In("tcp-run");
  ::mkdir(runtime.c_str(), 0700);
  TcpService service(folder_.In("service.log"), runtime, token_file_);
  ASSERT_TRUE(service.listening()) << Content(folder_.In("service.log"));
  const std::string into = folder_.In("downloads");
  const ChildRun downloaded = RunWith(service, {"--cookies", cookie_file_, "--download", into, Members()});
  EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
  // The name joins the title and the item number "01".
  const std::string file = into + "/Members video (1) - 01.mp4";
  EXPECT_EQ(downloaded.out, file + "\n") << downloaded.err;
  // The bytes must match, and ffprobe must read the same nonempty duration, so two failed ffprobe
  // runs cannot match each other.
  EXPECT_EQ(Content(file), Content(work_->In("members.mp4")));
  EXPECT_EQ(Duration(file), Duration(work_->In("members.mp4")));
  EXPECT_FALSE(Duration(file).empty());

  // The answer made with the login is not given to an analysis without it.
  const ChildRun without = RunWith(service, {Members()});
  // Exit code 1 marks a refusal reported by the service; usage errors such as a bad cookie file
  // give 2.
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_NE(without.err.find(std::string(kLoginNeededTitle)), std::string::npos) << without.err;

  // The raw session value may not show up in the service's log, the client's messages or the
  // site's log.
  ExpectNoLoginIn(Content(folder_.In("service.log")), "the service's log");
  ExpectNoLoginIn(downloaded.err, "polvane-links' messages");
  ExpectNoLoginIn(Content(work_->In("site.log")), "the site's log");
}

TEST_F(SignIn, WithoutTheLoginThereIsNoLinkAndAClearReason) {
  const ChildRun run = RunOwn({Members()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // The client puts "the service says: " before the title the service returned.
  EXPECT_NE(run.err.find("the service says: " + std::string(kLoginNeededTitle)), std::string::npos) << run.err;
}

TEST_F(SignIn, AMissingCookieFileIsAUsageError) {
  // A path that doesn't exist and a JSON export that is not in Netscape format are both rejected,
  // with exit code 2 and the path named in the message.
  for (const std::string& file : {folder_.In("missing.txt"), folder_.Put("export.json", "[{\"name\": \"session\"}]\n")}) {
    SCOPED_TRACE(file);
    const ChildRun run = RunOwn({"--cookies", file, Members()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cookie file " + file), std::string::npos) << run.err;
  }
}

TEST_F(SignIn, ATcpServiceWithoutATokenRefusesTheLogin) {
  const std::string runtime = folder_.In("tcp-run");
  ::mkdir(runtime.c_str(), 0700);
  TcpService service(folder_.In("service.log"), runtime, "");
  ASSERT_TRUE(service.listening()) << Content(folder_.In("service.log"));
  // The service was started without a token, and the client sends none either. A cookie file and a
  // browser login are both refused with a hint about --token.
  for (const std::vector<std::string>& login :
       {std::vector<std::string>{"--cookies", cookie_file_}, {"--cookies-from-browser", "firefox"}}) {
    SCOPED_TRACE(login[0]);
    std::vector<std::string> command = {POLVANE_LINKS_PATH, "--service", service.address()};
    command.insert(command.end(), login.begin(), login.end());
    command.push_back(Members());
    const ChildRun run = RunChild(command);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--token"), std::string::npos) << run.err;
  }
  ExpectNoLoginIn(Content(folder_.In("service.log")), "the service's log");
}

TEST_F(SignIn, TheCookieFileIsPrivateAndGoesEvenAfterAKill) {
  // A stand-in extractor that notes the file it was handed, then waits for
  // the test to let it answer.
  const std::string notes = folder_.In("notes");
  const std::string release = folder_.In("release");
  // The script writes each path handed after --cookies, followed by that file's mode and its
  // folder's mode as given by stat -c %a. Run without --cookies it prints a version string at
  // once. Otherwise it polls for the release file up to 600 times at 0.1 s, about 60 s, and then
  // prints one JSON item.
  const std::string extractor = folder_.Put(
      "extractor.sh",
      "#!/bin/sh\nprev=''\nhanded=''\nfor a in \"$@\"; do\n  if [ \"$prev\" = --cookies ]; then\n"
      "    handed=\"$a\"\n"
      "    echo \"$a $(stat -c %a \"$a\") $(stat -c %a \"$(dirname \"$a\")\")\" >> '" + notes + "'\n"
      "  fi\n  prev=\"$a\"\ndone\n"
      // Asked for its version and the like, it answers at once.
      "if [ -z \"$handed\" ]; then echo 2025.01.01; exit 0; fi\n"
      "n=0\nwhile [ ! -e '" + release + "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
      "echo '{\"title\": \"t\", \"url\": \"" + site_base_ + "/members/video.mp4\"}'\n");
  ::chmod(extractor.c_str(), 0755);
  // Both services share this runtime folder, so the second one finds what the killed one left
  // behind.
  const std::string runtime = folder_.In("tcp-run");
  ::mkdir(runtime.c_str(), 0700);

  // Declared outside the block so the second block can check the same path.
  std::string handed;
  {
    TcpService service(folder_.In("service.log"), runtime, token_file_, extractor);
    ASSERT_TRUE(service.listening()) << Content(folder_.In("service.log"));
    BackgroundChild asking({POLVANE_LINKS_PATH, "--service", service.address(), "--token", token_file_, "--cookies",
                            cookie_file_, Members()},
                           folder_.In("links.log"));
    // A note only appears once the service has written the cookie file and started the script.
    ASSERT_TRUE(WaitFor([&] { return !Content(notes).empty(); })) << Content(folder_.In("service.log"));
    const std::string note = Content(notes);
    handed = note.substr(0, note.find(' '));
    // Each note reads "PATH MODE DIRMODE\n". This asks for a file of mode 600 inside a folder of
    // mode 700.
    EXPECT_EQ(note.substr(note.find(' ')), " 600 700\n");
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(handed.rfind(runtime + "/polvane/cookies/service-", 0), 0u) << handed;
    EXPECT_EQ(Content(handed), Content(cookie_file_));
    service.Kill();
    EXPECT_TRUE(Exists(handed)) << "a killed service cannot remove it itself";
    // Creating the release file lets a script that is still waiting finish now instead of at its
    // cap.
    std::ofstream(release) << "go\n";
  }
  {
    // The next service to start removes it.
    TcpService next(folder_.In("next.log"), runtime, token_file_, extractor);
    // Once the new service is listening, both the leftover file and its own folder are gone.
    ASSERT_TRUE(next.listening()) << Content(folder_.In("next.log"));
    EXPECT_FALSE(Exists(handed));
    EXPECT_FALSE(Exists(handed.substr(0, handed.rfind('/'))));
    // And one that ends in order removes its file when the analysis ends.
    const ChildRun run = RunWith(next, {"--cookies", cookie_file_, Members()});
    // The release file already exists, so the script answers at once and the analysis ends
    // normally.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string note = Content(notes);
    // Starting the search at size() - 2 skips the trailing newline. With two lines "a …\nb …\n",
    // it finds the first '\n', and +1 starts the last line. With a single line rfind gives npos,
    // and npos + 1 wraps to 0.
    const std::string last = note.substr(note.rfind('\n', note.size() - 2) + 1);
    const std::string second = last.substr(0, last.find(' '));
    EXPECT_EQ(last.substr(last.find(' ')), " 600 700\n");
    // The service removes the second file once the analysis has finished.
    EXPECT_FALSE(Exists(second));
  }
  ExpectNoLoginIn(Content(folder_.In("service.log")) + Content(folder_.In("next.log")), "the services' logs");
}

TEST_F(SignIn, AWarmWorkerTakesTheLoginOfEachAnalysis) {
  WorkerPoolSettings workerSettings;
  workerSettings.workers = 1;
  workerSettings.workerProgram = POLVANE_WORKER_PROGRAM;
  workerSettings.log = nullptr;
  WorkerPool workers(workerSettings);
  workers.Warm("yt-dlp");
  // Warming one worker with the real extractor can take a while, hence the 120 s limit.
  ASSERT_TRUE(WaitFor([&] { return workers.counts().ready == 1; }, std::chrono::seconds(120)));
  CookieFolder cookies(folder_.In("cookies"));
  ASSERT_TRUE(cookies.ready()) << cookies.error();
  ParseServiceSettings settings;
  settings.allowPrivateTargets = true;
  settings.extraction.workers = &workers;
  settings.extraction.timeLimitSeconds = 60;
  settings.cookies = &cookies;
  FetchPlaylistSource playlists;
  ParseService service(settings, playlists);
  std::string target = "/parse.php?flag=&format=&kw=";
  // Percent-encodes every byte, unreserved ones too. For example ':' (0x3A) becomes "%3A" and 'h'
  // (0x68) becomes "%68": byte >> 4 picks the high digit and byte & 15 the low one.
  for (unsigned char byte : Members()) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    target += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
  }
  const PageRows signedIn = ExtractRows(service.Answer(target, {Content(cookie_file_), "", ""}));
  // The title arrives in GBK and is converted only for the failure message.
  ASSERT_EQ(signedIn.rows.size(), 1u) << GbkToUtf8(signedIn.title);
  EXPECT_EQ(signedIn.rows[0].address, site_base_ + "/members/video.mp4");
  // The direct link carries the session cookie as a CRLF-terminated Cookie header.
  EXPECT_NE(signedIn.rows[0].headers.find("Cookie: session=" + session_ + "\r\n"), std::string::npos);
  // The next analysis on the same worker has no login.
  const PageRows signedOut = ExtractRows(service.Answer(target));
  EXPECT_TRUE(signedOut.rows.empty());
  EXPECT_EQ(GbkToUtf8(signedOut.title), kLoginNeededTitle);
  // Both answers must come from the warm worker, so the one worker served the login and then the
  // request without it.
  EXPECT_EQ(workers.counts().warmAnswers, 2);
  // Neither the service's file nor the worker's copy of it stays.
  std::vector<std::string> left;
  // Only files count; empty folders may stay behind.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.In("cookies"))) {
    if (!entry.is_directory()) left.push_back(entry.path());
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
