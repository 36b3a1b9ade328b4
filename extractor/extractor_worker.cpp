/*
 * Runs one long-lived extractor child over a Unix stream socket pair and trades framed messages
 * with it. Start makes the pair and launches the child with one end as its input and output. It
 * then waits for a single hello frame of JSON carrying "ready" and optionally "version" or "why".
 * Ask sends one JSON request {"argv": [...]} and needs exactly two frames back: a JSON header with
 * an integer "exit" (and optional "err"), then the raw output. Both go through Receive under one
 * deadline, and any fault ends in Kill, which clears pid_ and closes channel_; other threads reach
 * the group only through the atomic pid_.
 */
#include "extractor/extractor_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "extractor/worker_frame.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// The first frame and an answer's first frame are small.
constexpr std::size_t kMaxHeaderBytes = 1u << 20;

// Clamped at 0 so poll never gets a negative, endless timeout; the cast truncates, so 0.9 ms left
// gives 0, which Receive reports as kTimedOut.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Starts `command` with standard input and output on `channel` and standard
// error on /dev/null, in a process group of its own, killed when the calling
// thread ends. The child's id, or -1 with errno kept in `error`.
pid_t StartChild(const std::vector<std::string>& command, int channel, int& error) {
  // The pointers aim into `command`'s own strings, so `command` must stay alive and unchanged
  // until the child is started; the array ends with a null pointer.
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  error = StartExtractorChild(command.front(), argv.data(), channel, channel, -1, child);
  return error == 0 ? child : -1;
}

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL makes a peer that has gone return an
// error instead of raising SIGPIPE in this process. A zero-byte send or any other error gives
// false.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

ExtractorWorker::~ExtractorWorker() { Kill(); }

WorkerStart ExtractorWorker::Start(const std::vector<std::string>& command, int limitMs,
                                   const std::function<void()>& started) {
  WorkerStart start;
  // Checked before any descriptor is made: the first word must be an absolute path.
  if (command.empty() || command[0].empty() || command[0][0] != '/') {
    start.why = "the worker has no interpreter path";
    return start;
  }
  int channel[2];
  // SOCK_CLOEXEC keeps both ends from being inherited across exec.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    start.why = std::strerror(errno);
    return start;
  }
  int error = 0;
  const pid_t child = StartChild(command, channel[1], error);
  ::close(channel[1]);
  // The parent's copy of the child's end is already closed whatever happened. Once the child is
  // gone, Receive then sees end of stream (kEnded) instead of waiting out the deadline.
  if (child < 0) {
    ::close(channel[0]);
    start.why = "the worker did not start: " + std::string(std::strerror(error));
    return start;
  }
  // pid_ is set before `started` runs and before the wait. Interrupt or Pause from another thread
  // can therefore reach the group while the hello is awaited.
  pid_.store(child);
  channel_ = channel[0];
  if (started) started();
  std::vector<std::string> frames;
  // Exactly one frame within the header-sized limit; a second frame already queued behind it makes
  // the start fail as garbage.
  const WorkerFault fault = Receive(frames, 1, limitMs, kMaxHeaderBytes);
  if (fault != WorkerFault::kNone) {
    Kill();
    start.why = fault == WorkerFault::kTimedOut ? "the worker was not ready in time"
                : fault == WorkerFault::kEnded  ? "the worker ended while starting"
                                                : "the worker sent something other than its first frame";
    return start;
  }
  // Parsing without exceptions: bad JSON yields a discarded value instead of throwing.
  const Json hello = Json::parse(frames[0], nullptr, false);
  if (hello.is_discarded() || !hello.is_object() || !hello.value("ready", false)) {
    Kill();
    // Any object with a "why" counts as cannotImport, even when "why" is not a string; only a
    // string is put into the message. For example, {"ready": false, "why": "no module"} gives
    // cannotImport and "...cannot be imported: no module".
    start.cannotImport = hello.is_object() && hello.contains("why");
    start.why = start.cannotImport && hello["why"].is_string()
                    ? "the extractor's module cannot be imported: " + hello["why"].get<std::string>()
                    : "the worker sent something other than its first frame";
    return start;
  }
  start.ready = true;
  // A missing or non-string "version" leaves start.version empty while the worker still counts as
  // ready.
  const Json version = hello.value("version", Json());
  if (version.is_string()) start.version = version.get<std::string>();
  return start;
}

WorkerFault ExtractorWorker::Receive(std::vector<std::string>& frames, std::size_t count, int limitMs,
                                     std::size_t maxBody) {
  // The deadline is fixed once, and each poll gets only what is left of it. A worker that trickles
  // bytes cannot stretch the wait past limitMs.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  // The reader is local to this call, so bytes never carry over to a later call; that is why any
  // leftover bytes turn into kGarbage below.
  FrameReader reader(maxBody);
  char buffer[65536];
  for (;;) {
    // Complete frames are taken out before reading again. A single recv that brought both of Ask's
    // frames finishes without another poll.
    while (frames.size() < count) {
      std::optional<std::string> frame = reader.Next();
      if (!frame) break;
      frames.push_back(std::move(*frame));
    }
    if (reader.broken()) return reader.tooLarge() ? WorkerFault::kTooLarge : WorkerFault::kGarbage;
    if (frames.size() == count) {
      // A frame beyond those asked for is not an answer to anything.
      return reader.empty() ? WorkerFault::kNone : WorkerFault::kGarbage;
    }
    const int left = RemainingMs(deadline);
    if (left == 0) return WorkerFault::kTimedOut;
    pollfd watched{channel_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout (0) loops back so that RemainingMs gives 0 and the call returns kTimedOut.
    if (ready <= 0) continue;
    const ssize_t got = ::recv(channel_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    // recv returning 0 means the child closed its end or ended; a read error is reported the same
    // way.
    if (got <= 0) return WorkerFault::kEnded;
    reader.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

WorkerAnswer ExtractorWorker::Ask(const std::vector<std::string>& arguments, const RunLimits& limits) {
  WorkerAnswer answer;
  answer.run.status = RunStatus::kExited;
  Json request = Json::object();
  request["argv"] = arguments;
  // The replace handler turns invalid UTF-8 in the arguments into replacement characters instead
  // of making dump throw.
  const std::string body = request.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::vector<std::string> frames;
  // Starting at kEnded means that a closed channel (after an earlier Kill) or a failed send
  // reports the worker as ended, and the Kill below then does nothing more.
  WorkerFault fault = WorkerFault::kEnded;
  if (channel_ >= 0 && SendAll(channel_, Frame(body))) {
    // Each frame may be as large as the bigger of the two limits, so the header always fits; the
    // output frame is checked against maxOutputBytes below. With maxOutputBytes 1000, a 2000-byte
    // output passes the reader but becomes kTooLarge.
    fault = Receive(frames, 2, limits.timeLimitMs, std::max(limits.maxOutputBytes, kMaxHeaderBytes));
  }
  Json header;
  if (fault == WorkerFault::kNone) {
    header = Json::parse(frames[0], nullptr, false);
    if (header.is_discarded() || !header.is_object() || !header.contains("exit") ||
        !header["exit"].is_number_integer()) {
      fault = WorkerFault::kGarbage;
    } else if (frames[1].size() > limits.maxOutputBytes) {
      fault = WorkerFault::kTooLarge;
    }
  }
  answer.fault = fault;
  switch (fault) {
    case WorkerFault::kNone: {
      answer.run.exitCode = header["exit"].get<int>();
      const Json errors = header.value("err", Json());
      // Only the last line of the worker's error text is kept, through LastLine.
      if (errors.is_string()) answer.run.lastErrorLine = LastLine(errors.get<std::string>());
      answer.run.output = std::move(frames[1]);
      // Success returns without Kill, so the same worker serves the next Ask.
      return answer;
    }
    case WorkerFault::kTimedOut:
      answer.run.status = RunStatus::kTimedOut;
      break;
    case WorkerFault::kTooLarge:
      answer.run.status = RunStatus::kOutputTooLarge;
      break;
    case WorkerFault::kEnded:
    case WorkerFault::kGarbage:
      answer.run.status = RunStatus::kWorkerFailed;
      answer.run.lastErrorLine = fault == WorkerFault::kEnded ? "the extractor's worker ended without answering"
                                                              : "the extractor's worker answered garbage";
      break;
  }
  Kill();
  return answer;
}

std::size_t ExtractorWorker::ResidentBytes() const {
  const pid_t pid = pid_.load();
  if (pid <= 0) return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmRSS is given in kB; strtoull skips the spaces and stops at " kB", and << 10 multiplies by
    // 1024. "VmRSS:   2048 kB" gives 2097152.
    if (line.rfind("VmRSS:", 0) == 0) return static_cast<std::size_t>(std::strtoull(line.c_str() + 6, nullptr, 10)) << 10;
  }
  return 0;
}

void ExtractorWorker::Interrupt() {
  const pid_t pid = pid_.load();
  // The negative id signals the whole group. Nothing is reaped or closed here: a thread blocked in
  // Receive sees end of stream, and its Ask then runs Kill.
  if (pid > 0) ::kill(-pid, SIGKILL);
}

void ExtractorWorker::Pause(bool paused) {
  const pid_t pid = pid_.load();
  // Signals the whole group, like Interrupt. The child is only stopped, so a Receive waiting
  // meanwhile keeps counting down its deadline.
  if (pid > 0) ::kill(-pid, paused ? SIGSTOP : SIGCONT);
}

void ExtractorWorker::Kill() {
  // exchange lets only one caller signal and reap. Later calls to Kill, Interrupt or Pause find -1
  // and leave the process alone.
  const pid_t pid = pid_.exchange(-1);
  if (pid > 0) {
    ::kill(-pid, SIGKILL);
    // Reaps the group leader only, retrying when a signal interrupts the wait.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // channel_ is a plain int, unlike pid_, so this part belongs to the thread that owns the worker.
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
}
