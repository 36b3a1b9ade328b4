// Bytes, speed and time left of a transfer, from the byte counts seen over
// time. Plain arithmetic on given times, no clock read.
#pragma once

#include <chrono>
#include <cstdint>

// Bytes, speed and time left of one range, one item or the whole queue.
struct TransferFigures {
  std::int64_t bytes = 0;       // arrived so far
  std::int64_t total = -1;      // -1 while unknown
  double bytesPerSecond = 0;    // over the last second or so
  double secondsLeft = -1;      // -1 while unknown
};

// The speed of a growing byte count, smoothed: each sample at least
// kSampleEvery after the last one weighs half.
class SpeedMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kSampleEvery = std::chrono::milliseconds(500);

  // Notes that `bytes` had arrived at `now`. The first call only sets the
  // start; calls sooner than kSampleEvery after the last sample are ignored.
  // A count that went down counts as no bytes.
  void Sample(std::int64_t bytes, Clock::time_point now);

  // Bytes a second; 0 until two samples were taken.
  double BytesPerSecond() const { return bytesPerSecond_; }

 private:
  std::int64_t lastBytes_ = 0;
  Clock::time_point lastTime_{};
  double bytesPerSecond_ = 0;
};

// The figures of `bytes` arrived out of `total` (-1 when unknown) at
// `bytesPerSecond`: the time left is known when the total and a speed are,
// and 0 once everything arrived.
TransferFigures FiguresOf(std::int64_t bytes, std::int64_t total, double bytesPerSecond);
