// The service's background update of its own extractor copy: at start and
// then hourly it looks whether a day has passed since the last update and, if
// so, runs one on a thread of its own. Analyses never wait for it: they run
// whichever copy is installed when they start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "extractor/extractor_update.h"

// True when an update is due: never run, run a day or more before `now`, or
// stamped more than a day ahead of it (a clock set back).
bool UpdateDue(std::optional<std::chrono::system_clock::time_point> lastCheck,
               std::chrono::system_clock::time_point now);

// True when the environment turns the background update off
// (POLVANE_EXTRACTOR_UPDATES set to "off", "no", "0" or "false").
bool UpdatesOffByEnvironment();

class DailyUpdate {
 public:
  // `store` is not owned and must outlive this. Each update's outcome is
  // written to `log` (may be null); `updated` (may be empty) is called on the
  // update's thread after a new copy was installed.
  DailyUpdate(ExtractorStore& store, UpdateSettings settings, std::FILE* log = stderr,
              std::function<void()> updated = {});
  // Stop()s.
  ~DailyUpdate();

  // Also runs `look` (may be empty) at every look, after the extractor's
  // update when one was due; call it before Start().
  void AlsoLook(std::function<void(const std::atomic<bool>& stop)> look) { also_ = std::move(look); }

  // Starts the thread; the first look is at once.
  void Start();
  // Tells an update under way to break off, and the thread to end, without
  // waiting: safe from any thread, also before the extractors are stopped.
  void RequestStop();
  // RequestStop(), then waits until the thread has ended.
  void Stop();

  // Updates begun so far (for tests).
  int started() const { return started_.load(); }

 private:
  void Run();

  ExtractorStore& store_;
  UpdateSettings settings_;
  std::FILE* log_;
  std::function<void()> updated_;
  std::function<void(const std::atomic<bool>& stop)> also_;
  std::atomic<bool> stop_{false};
  std::atomic<int> started_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};
