/*
 * Counts slots under one mutex. Enter blocks on the condition variable until a slot is free, and
 * Leave returns the slot and wakes one waiter.
 */
#include "service/job_gate.h"

void JobGate::Enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  freed_.wait(lock, [this] { return free_ > 0; });
  --waiting_;
  --free_;
  ++busy_;
}

void JobGate::Leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++free_;
    --busy_;
  }
  // Notifies after unlocking, and one freed slot wakes at most one waiter.
  freed_.notify_one();
}

int JobGate::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

int JobGate::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}
