// At most N jobs at once; the others wait their turn.
#pragma once

#include <condition_variable>
#include <mutex>

class JobGate {
 public:
  explicit JobGate(int slots) : free_(slots < 1 ? 1 : slots) {}

  // Holds one slot from construction to destruction, waiting for it first.
  class Slot {
   public:
    explicit Slot(JobGate& gate) : gate_(gate) { gate_.Enter(); }
    ~Slot() { gate_.Leave(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    JobGate& gate_;
  };

  // Slots taken right now.
  int busy() const;
  // Jobs waiting for a slot right now.
  int waiting() const;

 private:
  void Enter();
  void Leave();

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  int free_;
  int busy_ = 0;
  int waiting_ = 0;
};
