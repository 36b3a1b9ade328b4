// The program's own service as polvane-links uses it, with a stand-in
// extractor: no one else can stand in for it, and it leaves no extractor
// behind when it is killed. As root, the other user is `nobody`.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "service/service_port.h"
#include "testing/child_process.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}


// Becomes `nobody` when running as root; the tests say when they cannot.
bool BecomeAnotherUser() {
  if (::geteuid() != 0) return true;
  return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Someone else's listener: a child process (as `nobody` when root) that
// listens on the TCP port or Unix socket given and reports each connection.
class Squatter {
 public:
  // `socketPath` empty: the service's TCP port on loopback.
  explicit Squatter(const std::string& socketPath = {}) {
    int pipes[2];
    if (::pipe(pipes) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(pipes[0]);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      int fd = -1;
      if (socketPath.empty()) {
        if (!BecomeAnotherUser()) ::_exit(1);
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kServicePort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd = -1;
      } else {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (!BecomeAnotherUser() || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd = -1;
        ::chmod(socketPath.c_str(), 0777);
      }
      const char listening = fd >= 0 && ::listen(fd, 16) == 0 ? 'L' : 'F';
      (void)!::write(pipes[1], &listening, 1);
      if (listening != 'L') ::_exit(1);
      for (;;) {
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0) continue;
        (void)!::write(pipes[1], "c", 1);
        const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!::write(connection, page.data(), page.size());
        ::close(connection);
      }
    }
    ::close(pipes[1]);
    report_ = pipes[0];
    char listening = 0;
    listening_ = ::read(report_, &listening, 1) == 1 && listening == 'L';
    ::fcntl(report_, F_SETFL, O_NONBLOCK);
  }
  ~Squatter() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (report_ >= 0) ::close(report_);
  }
  bool listening() const { return listening_; }
  // Connections it has accepted so far.
  int connections() {
    char seen[64];
    for (ssize_t got; (got = ::read(report_, seen, sizeof seen)) > 0;) connections_ += static_cast<int>(got);
    return connections_;
  }

 private:
  pid_t child_ = -1;
  int report_ = -1;
  bool listening_ = false;
  int connections_ = 0;
};

// A stand-in yt-dlp in a folder put first on PATH: it lists one clip.
void WriteFakeExtractor(const std::string& folder) {
  const std::string path = folder + "/yt-dlp";
  std::ofstream(path) << "#!/bin/sh\ncat <<'END'\n"
                         "{\"title\": \"own\", \"url\": \"http://127.0.0.1:9/own-clip.mp4\"}\nEND\n";
  ::chmod(path.c_str(), 0755);
}

// polvane-links with its own service, in an environment of the test's making.
ChildRun RunLinks(const std::string& work, const std::string& runtimeDirectory) {
  const char* path = std::getenv("PATH");
  return RunChild({POLVANE_LINKS_PATH, "http://127.0.0.1:9/page"},
                  {"",
                   {{"XDG_RUNTIME_DIR", runtimeDirectory},
                    {"TMPDIR", work},
                    {"PATH", work + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")}},
                   ""});
}

class OwnService : public testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((work_.path() + "/bin").c_str(), 0755);
    WriteFakeExtractor(work_.path() + "/bin");
    ::mkdir(runtime_.c_str(), 0700);
  }
  TestFolder work_{"own-service"};
  std::string runtime_ = work_.path() + "/run";
};

TEST_F(OwnService, ASquatterOnTheServicePortIsNeverAsked) {
  Squatter squatter;
  if (!squatter.listening()) {
    std::cout << "something else already listens on the service port; it is the one not to be asked\n";
  }
  const ChildRun run = RunLinks(work_.path(), runtime_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\town\thttp://127.0.0.1:9/own-clip.mp4\n") << run.err;
  EXPECT_EQ(squatter.connections(), 0);
}

TEST_F(OwnService, ASocketFolderOthersReachIsNotUsed) {
  const std::string folder = runtime_ + "/polvane";
  ::mkdir(folder.c_str(), 0700);
  if (::geteuid() == 0) {
    // Another user made the folder first and listens in it.
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(work_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runtime_.c_str(), 0755), 0);
  } else {
    std::cout << "not root: the folder is this user's but open to everyone, instead of another user's\n";
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  }
  Squatter squatter(folder + "/service.sock");
  ASSERT_TRUE(squatter.listening());
  const ChildRun run = RunLinks(work_.path(), runtime_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\town\thttp://127.0.0.1:9/own-clip.mp4\n") << run.err;
  EXPECT_NE(run.err.find("cannot use " + folder), std::string::npos) << run.err;
  EXPECT_EQ(squatter.connections(), 0);
}

// Ended during an extraction (not while it asks the extractor for its
// version at start), by a stop signal or killed outright, the service
// leaves no extractor running; a stop signal ends it with status 0.
TEST_F(OwnService, AServiceEndedDuringAnExtractionLeavesNoExtractorRunning) {
  // The orphaned extractor comes to this process, which can then see it end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string pidFile = work_.path() + "/extractor.pid";
  const std::string extractor = work_.path() + "/bin/slow-extractor";
  // It answers --version at once and takes its time over a page.
  std::ofstream(extractor) << "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 2099.01.01; exit 0; fi\n"
                           << "echo $$ > '" << pidFile << ".new'\nmv '" << pidFile << ".new' '" << pidFile
                           << "'\nexec sleep 300\n";
  ::chmod(extractor.c_str(), 0755);
  const struct {
    const char* name;
    int signal;
  } rows[] = {{"killed", SIGKILL}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(pidFile.c_str());
    const std::string socket = runtime_ + "/service.sock";
    const pid_t service = ::fork();
    if (service == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(POLVANE_SERVICE_PATH, POLVANE_SERVICE_PATH, "--socket", socket.c_str(), "--extractor",
              extractor.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int client = -1;
    ASSERT_TRUE(WaitFor([&] {
      client = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
      if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      ::close(client);
      return false;
    }));
    const std::string request = "GET /parse.php?flag=&format=&kw=http%3A%2F%2F127.0.0.1%3A9%2Fp HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(WaitFor([&] { return !ReadAll(pidFile).empty(); }));
    const pid_t running = std::stoi(ReadAll(pidFile));
    ::kill(service, row.signal);
    int serviceStatus = 0;
    ::waitpid(service, &serviceStatus, 0);
    ::close(client);
    if (row.signal != SIGKILL) {
      EXPECT_TRUE(WIFEXITED(serviceStatus) && WEXITSTATUS(serviceStatus) == 0) << serviceStatus;
    }
    // The extractor ends with the service instead of sleeping on: reaped by
    // the service, or orphaned to this process and reaped here.
    const bool ended = WaitFor(
        [&] { return ::waitpid(running, nullptr, WNOHANG) == running || (::kill(running, 0) != 0 && errno == ESRCH); },
        std::chrono::seconds(10));
    if (!ended) {
      ::kill(running, SIGKILL);
      ::waitpid(running, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the extractor outlived the service";
  }
}

}  // namespace
