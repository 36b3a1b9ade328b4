#include "queue/speed_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(SpeedLimit, ReadsRates) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> bytes;
  };
  const std::vector<Row> rows = {
      {"0", 0},
      {"1500", 1500},
      {"500K", 500 * 1024},
      {"500k", 500 * 1024},
      {"2M", 2 * 1024 * 1024},
      {"1.5M", 3 * 512 * 1024},
      {"1G", std::int64_t{1} << 30},
      {"100KiB", 100 * 1024},
      {"100kb", 100 * 1024},
      {"100B", 100},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"-5", std::nullopt},
      {"5X", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"1.2.3", std::nullopt},
      {" 5", std::nullopt},
      {"5 K", std::nullopt},
      {"99999999999999999999G", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseByteRate(row.text), row.bytes);
  }
}

TEST(SpeedLimit, AveragesItsRateOverManyTransfers) {
  // Four transfers, each offering 16 KiB blocks as often as they may, at
  // 1 MiB/s: over ten seconds of the fake clock about ten MiB arrive, however
  // the blocks fall.
  SpeedLimit limit(1 << 20);
  QueueClock::time_point now{};
  std::int64_t arrived = 0;
  for (int step = 0; step < 10000; ++step) {
    now += milliseconds(1);
    for (int transfer = 0; transfer < 4; ++transfer) {
      if (!limit.Open(now)) continue;
      limit.Spend(16 << 10, now);
      arrived += 16 << 10;
    }
  }
  EXPECT_GE(arrived, 10 * (1 << 20) - (64 << 10));
  EXPECT_LE(arrived, 10 * (1 << 20) + (64 << 10));
}

TEST(SpeedLimit, SaysHowLongADebtTakes) {
  struct Row {
    const char* name;
    std::int64_t rate;
    std::int64_t spent;
    long long waitMs;  // from the moment it was spent
  };
  const std::vector<Row> rows = {
      {"no limit never waits", 0, 1 << 20, 0},
      {"half a second of debt", 1 << 20, 1 << 19, 500},
      {"two seconds of debt", 1000, 2000, 2000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SpeedLimit limit(row.rate);
    const QueueClock::time_point start{};
    ASSERT_TRUE(limit.Open(start));
    limit.Spend(row.spent, start);
    const auto wait = std::chrono::duration_cast<milliseconds>(limit.UntilOpen(start)).count();
    EXPECT_NEAR(wait, row.waitMs, 1);
    if (row.waitMs > 1) {
      EXPECT_FALSE(limit.Open(start + milliseconds(row.waitMs - 2)));
    }
    EXPECT_TRUE(limit.Open(start + milliseconds(row.waitMs + 1)));
  }
}

TEST(SpeedLimit, SavesLittleWhileIdleAndLiftsAtOnce) {
  SpeedLimit limit(1000);
  QueueClock::time_point now{};
  ASSERT_TRUE(limit.Open(now));
  // An idle minute does not become a minute's worth of bytes at once.
  now += std::chrono::minutes(1);
  ASSERT_TRUE(limit.Open(now));
  limit.Spend(1000, now);
  EXPECT_FALSE(limit.Open(now));
  // No limit: open at once, whatever was owed.
  limit.SetRate(0, now);
  EXPECT_TRUE(limit.Open(now));
  EXPECT_EQ(limit.UntilOpen(now), QueueClock::duration::zero());
}

}  // namespace
