#include "service/service_launcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <vector>

#include "service/service_port.h"

namespace {

constexpr int kConnectWaitMs = 500;
constexpr int kEndWaitMs = 2000;

void PauseBriefly() {
  const timespec pause{0, 20 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

bool ServiceAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd watched{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    connected = ::poll(&watched, 1, kConnectWaitMs) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::close(fd);
  return connected;
}

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string directory(path, static_cast<std::size_t>(length));
  const std::size_t slash = directory.rfind('/');
  return slash == std::string::npos ? std::string() : directory.substr(0, slash);
}

ServiceLauncher::~ServiceLauncher() {
  if (child_ <= 0) return;
  ::kill(child_, SIGTERM);
  // A service that does not end within the wait is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
  while (::waitpid(child_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      break;
    }
    PauseBriefly();
  }
  child_ = -1;
}

ServiceLauncher::Outcome ServiceLauncher::Ensure(int port, const std::string& executable, int waitMs) {
  if (ServiceAnswers(port)) return Outcome::kFound;
  // A service started here earlier that no longer answers is ended first.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  // Everything the child needs is made before fork: after it, only calls that
  // are safe in a copy of a threaded process.
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  std::vector<char*> argv = {const_cast<char*>(executable.c_str()), const_cast<char*>("--listen"),
                             const_cast<char*>(listen.c_str()), nullptr};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return Outcome::kNotStarted;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  child_ = child;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (ServiceAnswers(port)) return Outcome::kStarted;
    if (::waitpid(child_, nullptr, WNOHANG) == child_) {
      child_ = -1;
      return Outcome::kNotStarted;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    PauseBriefly();
  }
  ::kill(child_, SIGTERM);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
  return Outcome::kNoAnswer;
}

ServiceLauncher& EnsureDefaultService() {
  static ServiceLauncher launcher;
  launcher.Ensure(kServicePort, ExecutableDirectory() + "/polvane-service");
  return launcher;
}
