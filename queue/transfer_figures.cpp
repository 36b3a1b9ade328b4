/*
 * Smooths a growing byte count into a speed, and works out the time left from the bytes, the total
 * and that speed.
 */
#include "queue/transfer_figures.h"

#include <algorithm>

void SpeedMeter::Sample(std::int64_t bytes, Clock::time_point now) {
  // A default time point marks a meter with no start yet, so the first call only records the
  // starting count and time.
  if (lastTime_ == Clock::time_point{}) {
    lastBytes_ = bytes;
    lastTime_ = now;
    return;
  }
  const double seconds = std::chrono::duration<double>(now - lastTime_).count();
  if (seconds < std::chrono::duration<double>(kSampleEvery).count()) return;
  const double current = static_cast<double>(std::max<std::int64_t>(0, bytes - lastBytes_)) / seconds;
  // Example: samples (0 ms, 0), (500 ms, 500), (1000 ms, 2000) give 1000 bytes a second, then 0.5
  // × 1000 + 0.5 × 3000 = 2000.
  bytesPerSecond_ = bytesPerSecond_ == 0 ? current : 0.5 * bytesPerSecond_ + 0.5 * current;
  lastBytes_ = bytes;
  lastTime_ = now;
}

TransferFigures FiguresOf(std::int64_t bytes, std::int64_t total, double bytesPerSecond) {
  TransferFigures figures;
  figures.bytes = bytes;
  figures.total = total;
  figures.bytesPerSecond = bytesPerSecond;
  if (total >= 0 && bytesPerSecond > 0) {
    figures.secondsLeft = static_cast<double>(std::max<std::int64_t>(0, total - bytes)) / bytesPerSecond;
  } else if (total >= 0 && bytes >= total) {
    figures.secondsLeft = 0;
  }
  return figures;
}
