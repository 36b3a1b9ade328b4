// Test helper: queue options that retry at once (10 ms, at most 50 ms) and
// cut files into ranges from 64 KiB on, so that small test files use several.
#pragma once

#include "queue/download_queue.h"

inline QueueOptions QuickQueueOptions() {
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  options.longestRetryDelayMs = 50;
  options.smallestRange = 64 << 10;
  return options;
}
