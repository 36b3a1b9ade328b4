/*
 * Runs JoinFiles on a thread started in the constructor and shares its JoinProgress with the
 * caller, who polls Finished() and Permille(), may Cancel(), and collects the result with Wait().
 */
#include "join/join_task.h"

#include <algorithm>

JoinTask::JoinTask(std::vector<Path> parts, Path output, std::function<void(std::int64_t)> onPacket,
                   JoinOutputRule rule)
    : parts_(std::move(parts)), output_(std::move(output)), rule_(rule) {
  progress_.onPacket = std::move(onPacket);
  thread_ = std::thread([this] {
    result_ = JoinFiles(parts_, output_, progress_, rule_);
    finished_.store(true);
  });
}

JoinTask::~JoinTask() {
  // Cancelling first lets the thread stop early; it must be joined before the members it reads are
  // destroyed.
  Cancel();
  if (thread_.joinable()) thread_.join();
}

int JoinTask::Permille() const {
  const std::int64_t total = progress_.total.load();
  if (total <= 0) return finished_.load() ? 1000 : 0;
  const std::int64_t done = std::min(progress_.done.load(), total);
  return static_cast<int>(done * 1000 / total);
}

JoinResult JoinTask::Wait() {
  if (thread_.joinable()) thread_.join();
  return result_;
}
