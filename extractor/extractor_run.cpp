/*
 * Runs an extractor as a child in a process group of its own. It reads the child's standard output
 * and error through pipes under a deadline and an output bound, then kills the whole group and
 * reaps the child. StartExtractorChild forks and execs, and a failed exec reports its errno back
 * through a close-on-exec pipe. RunExtractor resolves the program on PATH and registers the group
 * in a process-wide set guarded by a mutex. StopAllExtractors shares that set: it marks it stopped
 * and kills each listed group. The child stays unreaped until its group is killed, so its pid
 * cannot be reused as a group id meanwhile.
 */
#include "extractor/extractor_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// Standard error keeps its last 64 KiB. Once the buffer passes 128 KiB it is cut back to 64 KiB,
// so trimming happens once per 64 KiB read rather than on every read.
constexpr std::size_t kErrorTailBytes = 64u << 10;

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when destroyed or reset; -1 means none. Copying is deleted, so
// no descriptor is closed twice.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The clamp at 0 keeps poll from getting a negative timeout, which would make it wait without end.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// True when the child has ended; it is left unreaped so its group id stays taken.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable, so the final waitpid still gets its exit status.
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

void PauseBriefly() {
  // A 5 ms sleep between checks for the child's end after both pipes have closed.
  const timespec pause{0, 5 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

// The process groups of the extractors running now, and whether more may start.
struct Running {
  std::mutex mutex;
  std::set<pid_t> groups;
  bool stopped = false;
};

Running& RunningExtractors() {
  static Running running;
  return running;
}

// Notes a started group; false (and the group killed) when stopping began.
bool Register(pid_t group) {
  Running& running = RunningExtractors();
  std::lock_guard<std::mutex> lock(running.mutex);
  // A group started after StopAllExtractors ran is not in the set that call killed, so it is
  // killed here instead of being added.
  if (running.stopped) {
    ::kill(-group, SIGKILL);
    return false;
  }
  running.groups.insert(group);
  return true;
}

void Unregister(pid_t group) {
  Running& running = RunningExtractors();
  std::lock_guard<std::mutex> lock(running.mutex);
  running.groups.erase(group);
}

// The file `name` runs: `name` itself when it holds a "/", else the first
// executable of that name in a PATH folder. Empty when there is none.
std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a trailing ':' give one last empty entry, and an empty entry searches ".". For
  // example, "/bin:" searches "/bin" and then ".".
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat status {};
    // Only a regular file this process may execute is taken, so a folder or a non-executable file
    // of the same name is passed over.
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace

int StartExtractorChild(const std::string& program, char* const* argv, int in, int out, int err, pid_t& child) {
  int report[2];
  // The report pipe is close-on-exec. A successful exec closes the child's write end, so the
  // parent's read sees end of file; a failed exec writes its errno instead.
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    // Only calls that are safe in the copy of a threaded process from here on.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // Ignored signals and the blocked mask survive exec, so they are reset here to give the
    // extractor default behaviour.
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // /dev/null takes the place of each standard stream given as -1.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(in < 0 ? null : in, 0) < 0 || ::dup2(out < 0 ? null : out, 1) < 0 ||
        ::dup2(err < 0 ? null : err, 2) < 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::execv(program.c_str(), argv);
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  // The group is made on both sides, so that it exists before anyone kills it.
  ::setpgid(child, child);
  ::close(report[1]);
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // A whole errno means the start failed and the child exits with 127. It is reaped here so that
  // no zombie is left. A read of 0 bytes means the exec succeeded.
  if (got == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  return 0;
}

// Walks back from the end of the text, skipping line ends and spaces, and returns the first line
// that is not empty. For example, "first\nERROR: x\n\n" gives "ERROR: x".
std::string LastLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0) {
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = text.substr(from, end - from);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) return line;
    // There is no earlier newline, so the remaining text was blank and the result is empty.
    if (start == std::string::npos) break;
    end = start;
  }
  return std::string();
}

void StopAllExtractors() {
  Running& running = RunningExtractors();
  std::lock_guard<std::mutex> lock(running.mutex);
  running.stopped = true;
  // A negative pid signals the whole group, so anything the extractor started is killed with it.
  for (pid_t group : running.groups) ::kill(-group, SIGKILL);
}

RunResult RunExtractor(const std::vector<std::string>& arguments, const RunLimits& limits) {
  RunResult result;
  if (arguments.empty()) {
    result.error = EINVAL;
    return result;
  }
  {
    Running& running = RunningExtractors();
    std::lock_guard<std::mutex> lock(running.mutex);
    // Checked before any pipe or fork, so a stopping service starts nothing. Register checks again
    // for a stop that comes during the start.
    if (running.stopped) {
      result.error = ECANCELED;
      return result;
    }
  }
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  Fd errRead(errPipe[0]), errWrite(errPipe[1]);

  std::vector<char*> argv;
  // execv takes non-const pointers. These point into arguments, which lives for the whole call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string program = ProgramPath(arguments[0]);
  if (program.empty()) {
    result.error = ENOENT;
    return result;
  }
  pid_t child = -1;
  const int started = StartExtractorChild(program, argv.data(), -1, outWrite.get(), errWrite.get(), child);
  if (started != 0) {
    result.error = started;
    return result;
  }
  // The parent's copies of the write ends must be closed, or the pipes never reach end of file
  // after the child exits.
  outWrite.Close();
  errWrite.Close();
  Register(child);

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.timeLimitMs);
  std::string errors;
  bool killed = false;
  char buffer[65536];
  while ((outRead.get() >= 0 || errRead.get() >= 0) && !killed) {
    pollfd watched[2] = {{outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
    // Short waits, so that a child that has ended while something it started
    // still holds its outputs open is noticed.
    const int ready = ::poll(watched, 2, std::min(RemainingMs(deadline), 50));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (RemainingMs(deadline) == 0) {
        result.status = RunStatus::kTimedOut;
        killed = true;
        break;
      }
      // The child has ended but its pipes are still open, held by something it left in its group.
      // Killing the group closes them, so the next reads see end of file.
      if (HasEnded(child)) ::kill(-child, SIGKILL);
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // 0 is end of file, and a read error also ends that stream.
      if (got <= 0) {
        (i == 0 ? outRead : errRead).Close();
        continue;
      }
      if (i == 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
        if (result.output.size() > limits.maxOutputBytes) {
          // The output is cut to exactly maxOutputBytes, for example 1 MiB in the tests, and the
          // group is killed below.
          result.output.resize(limits.maxOutputBytes);
          result.status = RunStatus::kOutputTooLarge;
          killed = true;
        }
      } else {
        errors.append(buffer, static_cast<std::size_t>(got));
        if (errors.size() > 2 * kErrorTailBytes) errors.erase(0, errors.size() - kErrorTailBytes);
      }
    }
  }
  // Both outputs closed: the child has ended or is about to; it may still
  // hold on past the limit.
  while (!killed && !HasEnded(child)) {
    if (RemainingMs(deadline) == 0) {
      result.status = RunStatus::kTimedOut;
      killed = true;
      break;
    }
    PauseBriefly();
  }
  ::kill(-child, SIGKILL);
  // The group is unregistered before the reap, so StopAllExtractors cannot signal a group id that
  // the reap frees for reuse.
  Unregister(child);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.lastErrorLine = LastLine(errors);
  result.errorText = std::move(errors);
  // For kTimedOut and kOutputTooLarge, the SIGKILL status that waitpid returned is ignored.
  if (killed) return result;
  if (WIFEXITED(status)) {
    result.status = RunStatus::kExited;
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.status = RunStatus::kSignalled;
    // A kill by StopAllExtractors also lands here, as kSignalled with SIGKILL.
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}
