// A join that runs on a thread of its own, so that the window that started
// it stays responsive, shows its progress and can cancel it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "join/join_files.h"

class JoinTask {
 public:
  // Starts joining `parts` into `output` at once (see JoinFiles for `rule`).
  // `onPacket`, when given, runs on the joining thread after each packet
  // (JoinProgress::onPacket).
  JoinTask(std::vector<Path> parts, Path output, std::function<void(std::int64_t)> onPacket = {},
           JoinOutputRule rule = JoinOutputRule::kKeepExisting);
  // Cancels the join and waits for its thread.
  ~JoinTask();

  JoinTask(const JoinTask&) = delete;
  JoinTask& operator=(const JoinTask&) = delete;

  // Asks the join to stop at its next packet; nothing of it is then left.
  void Cancel() { progress_.cancel.store(true); }
  bool CancelRequested() const { return progress_.cancel.load(); }
  // True once the join has ended and Wait() returns at once.
  bool Finished() const { return finished_.load(); }
  // The part read so far, in thousandths of the parts' total size.
  int Permille() const;
  // Waits for the end of the join; its result.
  JoinResult Wait();

 private:
  std::vector<Path> parts_;
  Path output_;
  JoinOutputRule rule_;
  JoinProgress progress_;
  JoinResult result_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
