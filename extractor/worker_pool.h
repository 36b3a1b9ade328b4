// Warm extractor workers: up to N worker processes (see extractor_worker.h)
// that have imported the extractor once, each answering one extraction at a
// time. Workers start in the background; an extraction that finds no ready
// worker runs the command line at once instead, so it never waits for one,
// and a worker that is still starting pauses while such a run is under way
// (for a bounded time), so that the run has the processor to itself.
// A worker is replaced when it fails (time limit, ended, garbage), after a
// number of answers, past a memory bound, and when the extractor's release
// file changes (an update): it finishes the answer under way first. An
// extractor that cannot be imported (a compiled program, a wrapper script)
// is run as a command line for every extraction, said once on the log.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "extractor/extractor_run.h"
#include "extractor/importable_extractor.h"

class ExtractorWorker;

// Answers a worker gives before it is replaced, and the resident memory past
// which it is replaced after an answer. Measured on loopback pages: a worker
// of Debian's 2023.03.04 holds 69 MiB once ready, 90 MiB after 100 answers
// and 93 MiB after 300 (it levels off); one of 2026.08.19 holds 78, 83 and
// 84 MiB. The bounds leave room for one large answer (a long playlist) and
// catch a worker that keeps growing.
inline constexpr int kAnswersPerWorker = 500;
inline constexpr std::size_t kWorkerMemoryBound = std::size_t{256} << 20;

struct WorkerPoolSettings {
  int workers = 2;             // at most this many at once
  std::string workerProgram;   // extractor_worker.py, run by the extractor's interpreter
  int answersPerWorker = kAnswersPerWorker;
  std::size_t memoryBound = kWorkerMemoryBound;
  int startLimitMs = 120000;   // for a worker to import the extractor, pauses included
  int startPauseLimitMs = 30000;  // a starting worker pauses at most this long in all
  std::FILE* log = stderr;     // where a fallback is named; null for nowhere
  // Runs an extraction as a command line (no worker).
  std::function<RunResult(const std::vector<std::string>&, const RunLimits&)> commandLine = RunExtractor;
  // Whether, and how, workers can import a program.
  std::function<ImportableExtractor(const std::string&)> findImportable = FindImportable;
};

class WorkerPool {
 public:
  explicit WorkerPool(WorkerPoolSettings settings);
  // Stop(), then the workers are killed.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts workers for `program` in the background, replacing those of
  // another extractor when they are idle. The thread that starts them lives
  // until Stop(): workers are killed when it ends.
  void Warm(const std::string& program);

  // Runs one extraction: `arguments` is the command line (arguments[0] the
  // program), `limits` as for RunExtractor. On a ready worker of that
  // program's current release file when there is one (and the release
  // becomes the one to warm), else as a command line. The result is
  // RunExtractor's: a worker that ended or answered garbage gives
  // kWorkerFailed with the reason in lastErrorLine. Safe from many threads;
  // never waits for a worker to start.
  RunResult Run(const std::vector<std::string>& arguments, const RunLimits& limits);

  // Kills every worker (answers under way end with kWorkerFailed) and starts
  // no more; later runs are command lines. Safe to call twice.
  void Stop();

  struct Counts {
    int ready = 0;        // workers alive and ready, busy ones included
    int started = 0;      // workers that became ready, in all
    int replaced = 0;     // workers killed after a fault, a bound or an update
    int warmAnswers = 0;  // extractions answered by a worker
    int commandLines = 0; // extractions run as a command line
  };
  Counts counts() const;
  // The process ids of the workers alive and ready.
  std::vector<int> workerIds() const;
  // The process id of the worker starting now; 0 when none.
  int startingId() const;

 private:
  struct Slot;
  void Keep();
  // Makes `release` of `program` the one to warm; idle workers of another
  // release are moved to `stale`. mutex_ held.
  void Retarget(const std::string& program, const std::string& release,
                std::vector<std::shared_ptr<Slot>>& stale);
  void SayOnce(const std::string& release, const std::string& text);
  // Pauses the starting worker while a command-line run is under way, within
  // the pause limit; mutex_ held.
  void PauseStart(bool paused);

  WorkerPoolSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<std::shared_ptr<Slot>> slots_;
  std::string program_;  // what to warm: the program as given, its release file
  std::string release_;
  bool checked_ = false;  // whether the release was looked at
  bool commandLineOnly_ = false;
  std::vector<std::string> command_;  // starts a worker for the release
  int failuresInRow_ = 0;
  std::shared_ptr<ExtractorWorker> starting_;
  int commandLinesNow_ = 0;  // command-line runs under way
  bool startPaused_ = false;
  std::chrono::steady_clock::time_point pausedAt_;
  std::chrono::milliseconds pausedFor_{0};  // in all, for the worker starting now
  std::set<std::string> said_;
  Counts counts_;
  std::thread keeper_;
};

// Where polvane-service finds its worker program: beside it in the build
// folder, in ../lib/polvane/ when installed.
std::string WorkerProgramPath();
