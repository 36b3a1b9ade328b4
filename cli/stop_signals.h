// Ctrl-C (SIGINT) and SIGTERM as a request to stop cleanly: while a
// StopSignals lives, they call its function instead of ending the process,
// so that a download can keep what arrived and its note for the next run.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

class StopSignals {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread (threads started later
  // inherit that) and calls `onStop` on a thread of its own at the first of
  // them. Make it before the threads that must not take the signals.
  explicit StopSignals(std::function<void()> onStop);
  // Ends the watching and unblocks the signals again; one that arrived
  // meanwhile is taken, not acted on.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that arrived, or 0.
  int received() const { return received_.load(); }

 private:
  std::function<void()> onStop_;
  std::atomic<int> received_{0};
  sigset_t previous_{};
  int signals_ = -1;  // signalfd
  int wake_ = -1;     // eventfd that ends the watching
  std::thread watching_;
};
