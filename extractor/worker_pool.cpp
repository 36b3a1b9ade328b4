/*
 * Keeps warm extractor worker processes and lends them to extractions. A keeper thread (Keep)
 * starts workers for the current target release whenever slots_ has room, and waits on changed_
 * otherwise. Warm and Run retarget the pool through Retarget, and Run borrows an idle slot of the
 * matching release or falls back to settings_.commandLine. All shared state is guarded by mutex_,
 * and workers are killed outside it.
 */
#include "extractor/worker_pool.h"

#include <algorithm>

#include "extractor/extractor_worker.h"
#include "platform/private_files.h"

namespace {

// Workers of one release that fail to start in a row before it is run as a
// command line.
constexpr int kStartFailures = 3;
constexpr std::string_view kWorkerProgramName = "extractor_worker.py";

}  // namespace

// One ready worker: busy while lent to a Run, answers counts toward answersPerWorker, and release
// is the file it was started for.
struct WorkerPool::Slot {
  std::shared_ptr<ExtractorWorker> worker;
  std::string release;
  int answers = 0;
  bool busy = false;
};

std::string WorkerProgramPath() { return PrivateFilePath(RunDirectory(), kWorkerProgramName); }

WorkerPool::WorkerPool(WorkerPoolSettings settings) : settings_(std::move(settings)) {
  if (settings_.workers < 1) settings_.workers = 1;
  keeper_ = std::thread([this] { Keep(); });
}

WorkerPool::~WorkerPool() {
  Stop();
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.clear();
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const std::shared_ptr<Slot>& slot : slots_) slot->worker->Interrupt();
    // A worker still starting is interrupted and unpaused too, so that it is not left paused.
    if (starting_) {
      starting_->Interrupt();
      starting_->Pause(false);
    }
  }
  changed_.notify_all();
  // Not joined from the keeper thread itself, and not again on a second call.
  if (keeper_.joinable() && keeper_.get_id() != std::this_thread::get_id()) keeper_.join();
}

void WorkerPool::SayOnce(const std::string& release, const std::string& text) {
  // said_ is keyed by release, so each release file is logged at most once; callers hold mutex_.
  if (settings_.log == nullptr || !said_.insert(release).second) return;
  std::fprintf(settings_.log, "polvane-service: %s\n", text.c_str());
  std::fflush(settings_.log);
}

void WorkerPool::PauseStart(bool paused) {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  // Paused time adds up in pausedFor_, and once it reaches startPauseLimitMs the worker is no
  // longer paused. With a 30000 ms limit, for example, 30 s of pauses spread over several command
  // lines end the pausing for that worker.
  if (startPaused_) pausedFor_ += std::chrono::duration_cast<milliseconds>(now - pausedAt_);
  pausedAt_ = now;
  const bool pause = paused && starting_ && pausedFor_ < milliseconds(settings_.startPauseLimitMs);
  if (pause == startPaused_) return;
  startPaused_ = pause;
  if (starting_) starting_->Pause(pause);
}

void WorkerPool::Retarget(const std::string& program, const std::string& release,
                          std::vector<std::shared_ptr<Slot>>& stale) {
  if (program == program_ && release == release_) return;
  program_ = program;
  release_ = release;
  // Resetting the check makes Keep look at the new release again; busy workers of the old one stay
  // until their Run replaces them.
  checked_ = false;
  commandLineOnly_ = false;
  command_.clear();
  failuresInRow_ = 0;
  for (auto it = slots_.begin(); it != slots_.end();) {
    if ((*it)->release != release_ && !(*it)->busy) {
      stale.push_back(*it);
      it = slots_.erase(it);
      ++counts_.replaced;
    } else {
      ++it;
    }
  }
  changed_.notify_all();
}

void WorkerPool::Warm(const std::string& program) {
  const std::string release = ResolvedProgram(program);
  std::vector<std::shared_ptr<Slot>> stale;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    Retarget(program, release, stale);
  }
  for (const std::shared_ptr<Slot>& slot : stale) slot->worker->Kill();
}

void WorkerPool::Keep() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const int ofRelease = static_cast<int>(std::count_if(
        slots_.begin(), slots_.end(), [this](const std::shared_ptr<Slot>& slot) { return slot->release == release_; }));
    // Workers of the old release that finish their answer leave room.
    const bool wanted = !release_.empty() && !commandLineOnly_ && ofRelease < settings_.workers &&
                        static_cast<int>(slots_.size()) < settings_.workers + settings_.workers;
    // Total slots stay under twice the target so that busy old-release workers do not block new
    // ones: with 2 workers and 2 old ones busy, up to 2 more start.
    if (!wanted) {
      changed_.wait(lock);
      continue;
    }
    const std::string program = program_;
    const std::string release = release_;
    if (!checked_) {
      // The importability check runs without the lock; if the target changed meanwhile, its result
      // is dropped.
      lock.unlock();
      const ImportableExtractor found = settings_.findImportable(program);
      lock.lock();
      if (program != program_ || release != release_) continue;
      checked_ = true;
      commandLineOnly_ = !found.importable;
      if (found.importable) {
        command_ = found.interpreter;
        command_.push_back(settings_.workerProgram);
        command_.push_back(found.release);
      } else {
        SayOnce(release, "the extractor " + program + " runs once for each analysis: " + found.why);
      }
      continue;
    }
    std::shared_ptr<ExtractorWorker> worker = std::make_shared<ExtractorWorker>();
    const std::vector<std::string> command = command_;
    lock.unlock();
    // Start runs without the lock; its callback publishes the process as starting_ so that Stop
    // can interrupt it and command-line runs can pause it.
    const WorkerStart start = worker->Start(command, settings_.startLimitMs, [this, worker] {
      // Started: from now on it pauses while command lines run.
      std::lock_guard<std::mutex> started(mutex_);
      starting_ = worker;
      pausedFor_ = std::chrono::milliseconds(0);
      startPaused_ = false;
      if (stopping_) worker->Interrupt();
      PauseStart(commandLinesNow_ > 0);
    });
    lock.lock();
    PauseStart(false);
    starting_.reset();
    if (stopping_) break;
    if (!start.ready) {
      // Failures of a release that is no longer the target do not count.
      if (release != release_) continue;
      ++failuresInRow_;
      // A release that cannot be imported falls back at once; other failures fall back after three
      // in a row.
      if (start.cannotImport || failuresInRow_ >= kStartFailures) {
        commandLineOnly_ = true;
        SayOnce(release, "the extractor " + program + " runs once for each analysis: " + start.why);
      }
      continue;
    }
    failuresInRow_ = 0;
    if (release != release_) {
      lock.unlock();
      worker->Kill();
      lock.lock();
      continue;
    }
    slots_.push_back(std::make_shared<Slot>(Slot{worker, release, 0, false}));
    ++counts_.started;
  }
}

RunResult WorkerPool::Run(const std::vector<std::string>& arguments, const RunLimits& limits) {
  if (arguments.empty()) return settings_.commandLine(arguments, limits);
  const std::string release = ResolvedProgram(arguments[0]);
  std::shared_ptr<Slot> slot;
  std::vector<std::shared_ptr<Slot>> stale;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unresolvable program runs as a command line and does not change the target.
    if (!stopping_ && !release.empty()) {
      Retarget(arguments[0], release, stale);
      for (const std::shared_ptr<Slot>& candidate : slots_) {
        if (!candidate->busy && candidate->release == release) {
          slot = candidate;
          slot->busy = true;
          break;
        }
      }
    }
    if (!slot) {
      ++counts_.commandLines;
      ++commandLinesNow_;
      // Counted as under way, and the starting worker is paused so that it yields while the
      // command line runs.
      PauseStart(true);
    }
  }
  for (const std::shared_ptr<Slot>& old : stale) old->worker->Kill();
  if (!slot) {
    RunResult run = settings_.commandLine(arguments, limits);
    std::lock_guard<std::mutex> lock(mutex_);
    --commandLinesNow_;
    PauseStart(commandLinesNow_ > 0);
    return run;
  }

  // The worker already holds the extractor, so it gets the arguments without the program.
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  WorkerAnswer answer = slot->worker->Ask(rest, limits);
  // Memory is read only from a worker that answered cleanly; a faulty one is replaced anyway.
  const std::size_t resident = answer.fault == WorkerFault::kNone ? slot->worker->ResidentBytes() : 0;
  bool replace = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot->busy = false;
    ++slot->answers;
    if (answer.fault == WorkerFault::kNone) ++counts_.warmAnswers;
    // Replaced on a fault, at answersPerWorker answers, past memoryBound, when its release is no
    // longer the target, or when stopping; removing it wakes Keep to fill the room.
    replace = answer.fault != WorkerFault::kNone || slot->answers >= settings_.answersPerWorker ||
              resident > settings_.memoryBound || slot->release != release_ || stopping_;
    if (replace) {
      slots_.erase(std::remove(slots_.begin(), slots_.end(), slot), slots_.end());
      ++counts_.replaced;
      changed_.notify_all();
    }
  }
  if (replace) slot->worker->Kill();
  return std::move(answer.run);
}

WorkerPool::Counts WorkerPool::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Counts counts = counts_;
  counts.ready = static_cast<int>(slots_.size());
  return counts;
}

std::vector<int> WorkerPool::workerIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> ids;
  for (const std::shared_ptr<Slot>& slot : slots_) ids.push_back(static_cast<int>(slot->worker->pid()));
  return ids;
}

int WorkerPool::startingId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starting_ ? static_cast<int>(starting_->pid()) : 0;
}
