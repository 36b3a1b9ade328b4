// The queue's one speed limit, shared by all its transfers: a budget of bytes
// that grows at the limit's rate and that every arriving block is paid from.
// A block may arrive while the budget is not below zero and is paid in full,
// so the budget may go below zero; the next block then waits until the
// debt is paid. Over a whole download the bytes average the rate, whatever the
// number of transfers. No clock of its own and no threads: the caller passes
// the time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "queue/range_plan.h"

class SpeedLimit {
 public:
  // `bytesPerSecond` 0 or less: no limit.
  explicit SpeedLimit(std::int64_t bytesPerSecond = 0) : rate_(bytesPerSecond > 0 ? bytesPerSecond : 0) {}

  // A new rate from `now` on; what was spent before stays paid for.
  void SetRate(std::int64_t bytesPerSecond, QueueClock::time_point now);
  std::int64_t rate() const { return rate_; }

  // True when a block may arrive now: no limit, or no debt.
  bool Open(QueueClock::time_point now);
  // Pays for `bytes` that arrived (nothing happens without a limit).
  void Spend(std::int64_t bytes, QueueClock::time_point now);
  // How long until Open; zero when open now.
  QueueClock::duration UntilOpen(QueueClock::time_point now);

 private:
  void Refill(QueueClock::time_point now);

  std::int64_t rate_ = 0;
  double budget_ = 0;  // bytes; below zero: a debt
  std::optional<QueueClock::time_point> last_;
};

// Reads a rate in bytes per second: digits, optionally with a fraction, and
// an optional unit K, M or G (1024, 1024², 1024³; either case; a "B" or
// "iB" after it allowed). "0" is no limit. Empty for anything else or a rate
// past 2^53.
std::optional<std::int64_t> ParseByteRate(std::string_view text);
