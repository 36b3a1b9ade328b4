/*
 * Finds or starts the program's own parsing service on a Unix socket. OwnServiceSocket picks the
 * socket path in a per-user folder, preferring $XDG_RUNTIME_DIR, and MakePrivateFolder with
 * PrivateFolderProblem checks that the folder is this user's and closed to others; otherwise it
 * falls back to a fresh mkdtemp folder. ServiceLauncher::Ensure probes the socket with
 * ServiceAnswers, which also requires the listener to run as this user, and otherwise forks and
 * execs the service and polls until it answers. The child's pid lives in child_ so a later Ensure
 * or the destructor can end it. EnsureDefaultService ties these together once per process and
 * routes service requests to the socket before starting anything.
 */
#include "service/service_launcher.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/address_rows.h"
#include "analysis/service_address.h"
#include "fetch/fetch_route.h"

namespace {

// Time the destructor allows between SIGTERM and SIGKILL, polled in PauseBriefly steps.
constexpr int kEndWaitMs = 2000;
constexpr std::string_view kSocketName = "service.sock";

// 20 ms per poll, so the default 5000 ms wait in Ensure probes the socket roughly 250 times.
void PauseBriefly() {
  const timespec pause{0, 20 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

// An unset or relative TMPDIR is ignored, so the fallback folders are always absolute paths.
std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && directory[0] == '/' ? std::string(directory) : std::string("/tmp");
}

}  // namespace

bool ServiceAnswers(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence >=; a path too long to address counts as
  // not answering.
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ours = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the uid of the listening process; a socket held by another user counts as
    // not answering, so that user's process is never used as the service.
    ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
  }
  ::close(fd);
  return ours;
}

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  // readlink does not add a NUL, so the returned length is used directly; one byte is held back
  // from the buffer.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string directory(path, static_cast<std::size_t>(length));
  const std::size_t slash = directory.rfind('/');
  // For example "/opt/app/bin/prog" gives "/opt/app/bin"; a result with no slash gives an empty
  // string.
  return slash == std::string::npos ? std::string() : directory.substr(0, slash);
}

std::optional<std::string> PrivateFolderProblem(const struct stat& status, uid_t uid) {
  // Checked first because the status comes from lstat, where a link's own mode says nothing about
  // its target.
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(status.st_mode)) return "it is not a folder";
  if (status.st_uid != uid) return "it belongs to user " + std::to_string(status.st_uid);
  // 077 covers every group and other bit: 0755 and 0710 fail, and 01777 fails on its low bits
  // whatever the sticky bit.
  if ((status.st_mode & 077) != 0) return "other users may enter it";
  return std::nullopt;
}

std::string MakePrivateFolder(const std::string& path) {
  // EEXIST is accepted because the existing path is still checked below, which is what refuses a
  // folder someone else made or a link left there.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot make " + path + ": " + std::strerror(errno);
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "cannot read " + path + ": " + std::strerror(errno);
  if (const std::optional<std::string> problem = PrivateFolderProblem(status, ::geteuid())) {
    return "cannot use " + path + ": " + *problem;
  }
  return std::string();
}

std::string ServiceFolderFor(const std::string& runtimeDirectory, const std::string& temporaryDirectory, uid_t uid) {
  // The uid in the temporary name keeps users apart in a shared /tmp, e.g. "/tmp/polvane-1000".
  if (!runtimeDirectory.empty() && runtimeDirectory.front() == '/') return runtimeDirectory + "/polvane";
  return temporaryDirectory + "/polvane-" + std::to_string(uid);
}

std::string OwnServiceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return ServiceFolderFor(runtime != nullptr ? runtime : "", TemporaryDirectory(), ::geteuid());
}

std::string OwnServiceSocket(std::string& note) {
  const std::string folder = OwnServiceFolder();
  const std::string problem = MakePrivateFolder(folder);
  if (problem.empty()) return folder + "/" + std::string(kSocketName);
  // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700, failing rather
  // than reusing a name that exists, so the folder is this process's own.
  std::string own = TemporaryDirectory() + "/polvane-XXXXXX";
  if (::mkdtemp(own.data()) == nullptr) {
    note = problem + "; no folder of its own could be made either: " + std::strerror(errno);
    // Both attempts failed: the usual path is returned and the note carries both reasons.
    return folder + "/" + std::string(kSocketName);
  }
  note = problem + "; starting a service of this program's own in " + own;
  return own + "/" + std::string(kSocketName);
}

ServiceLauncher::~ServiceLauncher() {
  if (child_ <= 0) return;
  ::kill(child_, SIGTERM);
  // A service that does not end within the wait is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
  // waitpid gives 0 while the child still runs; a reaped child or an error ends the loop.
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

ServiceLauncher::Outcome ServiceLauncher::Ensure(const std::string& socketPath, const std::string& executable,
                                                 int waitMs) {
  // Any answering service of this user is reused, whoever started it, and no child is made.
  if (ServiceAnswers(socketPath)) return Outcome::kFound;
  // A service started here earlier that no longer answers is ended first.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  // Everything the child needs is made before fork: after it, only calls that
  // are safe in a copy of a threaded process.
  std::vector<char*> argv = {const_cast<char*>(executable.c_str()), const_cast<char*>("--socket"),
                             const_cast<char*>(socketPath.c_str()), nullptr};
  // Taken before fork so the child can tell whether its parent already died before it asked for
  // the death signal.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return Outcome::kNotStarted;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    // The signal mask survives fork and exec; clearing it lets the service receive SIGTERM even
    // when the calling thread had blocked it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Standard input, output and error go to /dev/null so the service writes nothing into the
    // program's terminal.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Kept once started, so that a kStarted return leaves the child for the destructor to end.
  child_ = child;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (ServiceAnswers(socketPath)) return Outcome::kStarted;
    // The child was reaped: exec failed (status 127) or the service quit, possibly because a
    // racing launcher's service took the socket.
    if (::waitpid(child_, nullptr, WNOHANG) == child_) {
      child_ = -1;
      // It may have ended because another service took the socket first.
      while (std::chrono::steady_clock::now() < deadline) {
        if (ServiceAnswers(socketPath)) return Outcome::kFound;
        PauseBriefly();
      }
      return Outcome::kNotStarted;
    }
    // Deadline passed with the child alive and silent; it is ended below so the next call starts
    // from no child.
    if (std::chrono::steady_clock::now() >= deadline) break;
    PauseBriefly();
  }
  ::kill(child_, SIGTERM);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
  return Outcome::kNoAnswer;
}

ServiceLauncher& EnsureDefaultService() {
  // Function-local statics are made once per process, on the first call, so the socket note is
  // printed once and later calls reuse the same launcher and path.
  static ServiceLauncher launcher;
  static const std::string socket = [] {
    std::string note;
    std::string path = OwnServiceSocket(note);
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.c_str());
    return path;
  }();
  // Set before the service is looked for, so that no request of the program
  // ever goes to whatever listens on the service's TCP port.
  SetFetchRoute(ServiceOriginOf(kServiceQueryPrefix), FetchRoute{socket, ""});
  // Runs on every call, so a service that has gone since the last call is started again; the
  // returned Outcome is not examined here.
  launcher.Ensure(socket, ExecutableDirectory() + "/polvane-service");
  return launcher;
}
