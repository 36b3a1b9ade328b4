#include "fetch/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "fetch/client_state.h"

namespace {

// The threads StartFetchWorker has started and not yet joined. A thread whose
// run has ended is joined at the next start or count, so that none lingers and
// a count of 0 means every one has fully gone. Made on first use and never
// destroyed: a thread given up on may still be running while the process ends;
// at the exit every one is told to stop and given a moment to do so.
class WorkerThreads {
 public:
  static WorkerThreads& Get() {
    static WorkerThreads* const threads = [] {
      // The client's libraries set up their own exit work when they start:
      // started first, theirs runs after ours, once every worker is gone.
      ClientState::Get();
      auto* made = new WorkerThreads();
      std::atexit([] { Get().Stop(kExitWaitMs); });
      return made;
    }();
    return *threads;
  }

  bool Start(std::shared_ptr<FetchJob> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    JoinEnded();
    if (stopped_) return false;
    try {
      threads_.reserve(threads_.size() + 1);
      auto ended = std::make_shared<std::atomic<bool>>(false);
      std::thread thread([this, job, ended]() mutable {
        FetchWorker(std::move(job));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ended->store(true, std::memory_order_release);
        }
        endedOne_.notify_all();
      });
      threads_.push_back(Worker{std::move(thread), std::move(job), std::move(ended)});
    } catch (const std::exception&) {  // no thread, or no memory to keep it
      return false;
    }
    return true;
  }

  int Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    JoinEnded();
    return static_cast<int>(threads_.size());
  }

  // Abandons every job and joins the threads that end within `timeoutMs`;
  // the others are let go. With `final`, no thread starts afterwards.
  int Stop(int timeoutMs, bool final = true) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (final) stopped_ = true;
    for (Worker& worker : threads_) worker.job->Abandon();
    endedOne_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
      return std::all_of(threads_.begin(), threads_.end(),
                         [](const Worker& worker) { return worker.ended->load(std::memory_order_acquire); });
    });
    JoinEnded();
    if (final) {
      for (Worker& worker : threads_) worker.thread.detach();
      const int left = static_cast<int>(threads_.size());
      threads_.clear();
      return left;
    }
    return static_cast<int>(threads_.size());
  }

 private:
  static constexpr int kExitWaitMs = 2000;

  struct Worker {
    std::thread thread;
    std::shared_ptr<FetchJob> job;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  void JoinEnded() {
    auto ended = std::partition(threads_.begin(), threads_.end(), [](const Worker& worker) {
      return !worker.ended->load(std::memory_order_acquire);
    });
    for (auto worker = ended; worker != threads_.end(); ++worker) worker->thread.join();
    threads_.erase(ended, threads_.end());
  }

  std::mutex mutex_;
  std::condition_variable endedOne_;
  std::vector<Worker> threads_;
  bool stopped_ = false;
};

}  // namespace

bool StartFetchWorker(std::shared_ptr<FetchJob> job) { return WorkerThreads::Get().Start(std::move(job)); }

int RunningFetchWorkers() { return WorkerThreads::Get().Running(); }

int StopFetchWorkers(int timeoutMs) { return WorkerThreads::Get().Stop(timeoutMs, false); }
