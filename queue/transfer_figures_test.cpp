/*
 * Table tests feed SpeedMeter sample times as offsets from one start, and check FiguresOf's time
 * left with known and unknown totals and speeds.
 */
#include "queue/transfer_figures.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Clock = SpeedMeter::Clock;

TEST(TransferFigures, MeasuresASmoothedSpeed) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, std::int64_t>> samples;  // milliseconds after the start, bytes
    double bytesPerSecond;
  };
  // "too soon after a sample": the 1300 ms sample comes 300 ms after the last one, so it is
  // dropped and the speed stays at 1000 bytes over 1 s. "a count that went down": 0 − 1000 is
  // clamped to 0 bytes, giving 0.
  const std::vector<Row> rows = {
      {"one sample is no speed", {{0, 1000}}, 0},
      {"a sample too soon counts for nothing", {{0, 0}, {200, 1000}}, 0},
      {"half a second", {{0, 0}, {500, 500}}, 1000},
      {"the next sample weighs half", {{0, 0}, {500, 500}, {1000, 2000}}, 2000},
      {"a count that went down is no bytes", {{0, 1000}, {1000, 0}}, 0},
      {"too soon after a sample", {{0, 0}, {1000, 1000}, {1300, 9000}}, 1000},
  };
  // Only the offsets from start matter, so the rows do not depend on when the test runs.
  const Clock::time_point start = Clock::now();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SpeedMeter meter;
    // A new meter for each row keeps one row's samples from weighing into the next row's speed.
    for (const auto& [ms, bytes] : row.samples) meter.Sample(bytes, start + std::chrono::milliseconds(ms));
    EXPECT_DOUBLE_EQ(meter.BytesPerSecond(), row.bytesPerSecond);
  }
}

TEST(TransferFigures, WorksOutTheTimeLeft) {
  struct Row {
    const char* name;
    std::int64_t bytes;
    std::int64_t total;
    double bytesPerSecond;
    double secondsLeft;
  };
  // "known total and speed": (1250 − 250) / 100 = 10 s. "more than the total": the bytes left
  // clamp to 0, giving 0 s even with a speed.
  const std::vector<Row> rows = {
      {"known total and speed", 250, 1250, 100, 10},
      {"total unknown", 250, -1, 100, -1},
      {"no speed yet", 250, 1250, 0, -1},
      {"all arrived, no speed", 1250, 1250, 0, 0},
      {"more than the total", 1300, 1250, 100, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TransferFigures figures = FiguresOf(row.bytes, row.total, row.bytesPerSecond);
    EXPECT_EQ(figures.bytes, row.bytes);
    EXPECT_EQ(figures.total, row.total);
    EXPECT_DOUBLE_EQ(figures.bytesPerSecond, row.bytesPerSecond);
    EXPECT_DOUBLE_EQ(figures.secondsLeft, row.secondsLeft);
  }
}

}  // namespace
