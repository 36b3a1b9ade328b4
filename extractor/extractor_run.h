// Running the extractor as a child process: an argument list (no shell), a
// process group of its own that is killed as a whole at the time limit, and
// a bound on what it may print.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct RunLimits {
  int timeLimitMs = 45000;
  std::size_t maxOutputBytes = 32u << 20;  // standard output
};

enum class RunStatus {
  kExited,          // ended by itself; see exitCode
  kSignalled,       // ended by a signal it did not get from us; see signal
  kTimedOut,        // still running at the time limit: its group was killed
  kOutputTooLarge,  // printed more than allowed: its group was killed
  kNotStarted,      // could not be started; see error (ENOENT: no such program)
  kWorkerFailed,    // a warm worker ended or answered garbage; see lastErrorLine
};

struct RunResult {
  RunStatus status = RunStatus::kNotStarted;
  int exitCode = -1;
  int signal = 0;
  int error = 0;               // errno when not started
  std::string output;          // standard output (cut at the limit)
  std::string lastErrorLine;   // the last non-blank line of standard error
  std::string errorText;       // standard error, its last 64 KiB at least when longer
};

// Starts `arguments[0]` (searched on PATH when it has no "/") with the
// arguments, standard input from /dev/null, in a new process group, and waits
// for it to end, reading its standard output and error. At the end, also
// after a normal exit, every process still in its group is killed, so nothing
// it started outlives it. The child is killed too when the calling thread
// ends, the service killed outright included. Never throws; blocks at most
// about the time limit.
RunResult RunExtractor(const std::vector<std::string>& arguments, const RunLimits& limits = {});

// The last non-blank line of what a program wrote to standard error,
// without its line end; empty when there is none.
std::string LastLine(const std::string& text);

// Starts `program` with `argv` in a process group of its own, with `in`,
// `out` and `err` as its standard input, output and error (-1: /dev/null),
// signals at their defaults and none blocked. It is killed when the thread
// that started it ends (the service's answering threads live as long as the
// service), so a service killed outright leaves no extractor behind. 0, or the
// errno of the failed start (an exec failure too).
int StartExtractorChild(const std::string& program, char* const* argv, int in, int out, int err, pid_t& child);

// For a service that is stopping: kills the process group of every extractor
// running now; later RunExtractor calls start nothing (kNotStarted with
// ECANCELED). Safe from any thread.
void StopAllExtractors();
