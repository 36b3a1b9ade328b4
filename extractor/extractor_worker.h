// One warm extractor worker: our own Python program (extractor_worker.py)
// that has imported the extractor's module once and answers one extraction
// at a time over its pipes, as the command line would (see the program's own
// description of its frames). It runs in a process group of its own, so
// that what it starts ends with it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "extractor/extractor_run.h"

struct WorkerStart {
  bool ready = false;
  std::string version;  // the module's, when ready
  std::string why;      // English, when not ready
  bool cannotImport = false;  // it started and said that the module cannot be imported
};

// How an answer went wrong on the worker's side; the worker is gone then.
enum class WorkerFault {
  kNone,
  kTimedOut,     // still working at the time limit: its group was killed
  kTooLarge,     // its answer is larger than allowed: its group was killed
  kEnded,        // it ended (or closed its pipe) before answering
  kGarbage,      // what it sent is not an answer: its group was killed
};

struct WorkerAnswer {
  WorkerFault fault = WorkerFault::kNone;
  RunResult run;  // as RunExtractor gives it: kExited with the exit status and output, or the fault's status
};

class ExtractorWorker {
 public:
  ExtractorWorker() = default;
  // Kill().
  ~ExtractorWorker();
  ExtractorWorker(const ExtractorWorker&) = delete;
  ExtractorWorker& operator=(const ExtractorWorker&) = delete;

  // Starts `command` (the interpreter, the worker program and its
  // arguments; never through a shell) and waits at most `limitMs` for its
  // first frame. The child is killed when the calling thread ends, so call
  // it on a thread that lives as long as the worker. `started` is called
  // once the process runs, before its first frame. Not ready when it could
  // not start, ended, sent garbage or said it cannot import the module;
  // then it is killed.
  WorkerStart Start(const std::vector<std::string>& command, int limitMs,
                    const std::function<void()>& started = {});

  // Asks for one extraction: `arguments` as the command line gets them,
  // without the program's name. Waits at most the limits' time for the
  // answer; on a fault the worker's group is killed and reaped.
  WorkerAnswer Ask(const std::vector<std::string>& arguments, const RunLimits& limits);

  // Resident memory of the worker process in bytes, from /proc; 0 when unknown.
  std::size_t ResidentBytes() const;

  // Kills the worker's process group and reaps it. Safe to call twice.
  void Kill();
  // Kills the group only, from any thread (another may be waiting on it).
  void Interrupt();
  // Stops or continues the worker's group (SIGSTOP, SIGCONT), from any thread.
  void Pause(bool paused);

  pid_t pid() const { return pid_.load(); }

 private:
  // Reads frames until `count` have arrived or the time is up.
  WorkerFault Receive(std::vector<std::string>& frames, std::size_t count, int limitMs, std::size_t maxBody);

  std::atomic<pid_t> pid_{-1};
  int channel_ = -1;  // the worker's standard input and output
};
