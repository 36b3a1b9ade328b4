/*
 * Table-driven tests of the range plan: each Row names a case, its input and the expected outcome,
 * and SCOPED_TRACE tags any failure with that name. Running builds an active range; cases needing
 * a waiting, done or dropped range change the flags afterwards.
 */
#include "queue/range_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Range Running(std::int64_t start, std::int64_t end, std::int64_t got) {
  Range range;
  range.start = start;
  range.end = end;
  range.got = got;
  range.active = true;
  return range;
}

TEST(RangePlan, TakesUpANoteOrStartsWhole) {
  struct Row {
    const char* name;
    std::optional<RangeRecord> record;
    std::int64_t total;
    std::size_t ranges;
    std::vector<bool> done;
  };
  // In the second row 0-99 with 100 got equals its length and is done, while 100-299 with 20 got
  // is not. The last row shows a total of 300 with no ranges falling back to the fresh plan, so
  // the total becomes -1.
  const std::vector<Row> rows = {
      {"no note: one range of unknown size", std::nullopt, -1, 1, {false}},
      {"a note of two ranges, one complete", RangeRecord{.address = {}, .total = 300, .etag = {}, .lastModified = {}, .ranges = {{0, 99, 100}, {100, 299, 20}}}, 300, 2, {true, false}},
      {"size unknown: never done", RangeRecord{.address = {}, .total = -1, .etag = {}, .lastModified = {}, .ranges = {{0, -1, 70}}}, -1, 1, {false}},
      {"a note without ranges counts as none", RangeRecord{.address = {}, .total = 300, .etag = {}, .lastModified = {}, .ranges = {}}, -1, 1, {false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RangePlan plan = PlanFromRecord(row.record);
    EXPECT_EQ(plan.total, row.total);
    ASSERT_EQ(plan.ranges.size(), row.ranges);
    for (std::size_t i = 0; i < row.done.size(); ++i) EXPECT_EQ(plan.ranges[i].done, row.done[i]) << i;
  }
}

TEST(RangePlan, NotesTheRangesNotDropped) {
  std::vector<Range> ranges = {Running(0, 99, 40), Running(100, 199, 10), Running(200, 299, 5)};
  ranges[1].dropped = true;
  const RangeRecord record = RecordOfRanges(ranges, 300);
  EXPECT_EQ(record.total, 300);
  ASSERT_EQ(record.ranges.size(), 2u);
  EXPECT_EQ(record.ranges[1].start, 200);
  EXPECT_EQ(record.ranges[1].got, 5);
  EXPECT_EQ(ArrivedBytes(ranges), 45);
  EXPECT_EQ(ActiveRanges(ranges), 3);
}

TEST(RangePlan, SplitsTheLargestRunningRange) {
  struct Row {
    const char* name;
    std::vector<Range> ranges;
    std::int64_t smallest;
    int added;                 // -1: no split
    std::int64_t splitEnd;     // the split range's new end
    std::int64_t addedStart;
    std::int64_t addedEnd;
  };
  Range waiting = Running(0, 999, 0);
  waiting.active = false;
  Range unknownEnd = Running(0, -1, 0);
  // Second row: 0-99 has 100 left and 100-999 has 900, so the latter splits at 100 + 0 + 450 =
  // 550, ending at 549. The "exactly twice" row has 200 left against 2 x 100, which is not less,
  // so it splits at 100.
  const std::vector<Row> rows = {
      {"one range split at the middle of what it lacks", {Running(0, 999, 200)}, 100, 1, 599, 600, 999},
      {"the one with most left", {Running(0, 99, 0), Running(100, 999, 0)}, 100, 2, 549, 550, 999},
      {"too small to split", {Running(0, 999, 900)}, 100, -1, 999, 0, 0},
      {"exactly twice the smallest", {Running(0, 199, 0)}, 100, 1, 99, 100, 199},
      {"a waiting range is not split", {waiting}, 100, -1, 999, 0, 0},
      {"an end unknown is not split", {unknownEnd}, 1, -1, -1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Range> ranges = row.ranges;
    const int added = SplitLargestRange(ranges, row.smallest);
    EXPECT_EQ(added, row.added);
    if (added < 0) {
      EXPECT_EQ(ranges.size(), row.ranges.size());
      continue;
    }
    ASSERT_EQ(ranges.size(), row.ranges.size() + 1);
    EXPECT_EQ(ranges.back().start, row.addedStart);
    EXPECT_EQ(ranges.back().end, row.addedEnd);
    EXPECT_FALSE(ranges.back().active);
    // -2 is an end no range takes, so a split that changed no range's end fails the comparison.
    std::int64_t newEnd = -2;
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
      if (ranges[i].end != row.ranges[i].end) newEnd = ranges[i].end;
    }
    EXPECT_EQ(newEnd, row.splitEnd);
  }
}

TEST(RangePlan, StartsOverWhenTheWholeFileCame) {
  struct Row {
    const char* name;
    std::vector<Range> ranges;
    std::size_t kept;
    std::int64_t length;
    bool restart;
    std::int64_t end;
  };
  // Only the first row is no restart: it asked from byte 0 and is the only range. The resumed
  // range had 300 got, and the later range sits beside another.
  const std::vector<Row> rows = {
      {"the first request of a file", {Running(0, -1, 0)}, 0, 500, false, 499},
      {"length unknown", {Running(0, -1, 0)}, 0, -1, false, -1},
      {"a resumed range", {Running(0, 999, 300)}, 0, 1000, true, 999},
      {"a later range of several", {Running(0, 499, 0), Running(500, 999, 0)}, 1, 1000, true, 999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Range> ranges = row.ranges;
    EXPECT_EQ(StartOverWhole(ranges, row.kept, row.length), row.restart);
    EXPECT_EQ(ranges[row.kept].start, 0);
    EXPECT_EQ(ranges[row.kept].got, 0);
    EXPECT_EQ(ranges[row.kept].end, row.end);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i != row.kept) {
        EXPECT_TRUE(ranges[i].dropped) << i;
      }
    }
    EXPECT_FALSE(ranges[row.kept].dropped);
  }
}

TEST(RangePlan, FindsTheNextDueRange) {
  const QueueClock::time_point now = QueueClock::now();
  Range done = Running(0, 9, 10);
  done.active = false;
  done.done = true;
  Range later = Running(10, 19, 0);
  later.active = false;
  later.due = now + std::chrono::seconds(1);
  Range dropped = Running(20, 29, 0);
  dropped.active = false;
  dropped.dropped = true;
  Range due = Running(30, 39, 0);
  due.active = false;
  due.due = now;
  // Done, later, dropped and the running 40-49 are all skipped, leaving the range at index 4,
  // which is due exactly at now.
  EXPECT_EQ(NextDueRange({done, later, dropped, Running(40, 49, 0), due}, now), 4);
  EXPECT_EQ(NextDueRange({done, later, dropped}, now), -1);
  // Two seconds on, the range due after one second is due.
  EXPECT_EQ(NextDueRange({later}, now + std::chrono::seconds(2)), 0);

  // How long the queue may sleep: until the next retry is due, never longer
  // than asked, never negative; running, finished and dropped ranges do not count.
  using std::chrono::milliseconds;
  // Only later waits here; it is due in 1000 ms, plus the 1 ms rounding gives 1001.
  EXPECT_EQ(UntilDue({done, later, dropped, Running(40, 49, 0)}, now, milliseconds(5000)), milliseconds(1001));
  EXPECT_EQ(UntilDue({later}, now, milliseconds(100)), milliseconds(100));
  // At now + 3 s both ranges are overdue, and the negative wait is clamped to zero.
  EXPECT_EQ(UntilDue({later, due}, now + std::chrono::seconds(3), milliseconds(100)), milliseconds(0));
  EXPECT_EQ(UntilDue({done, dropped}, now, milliseconds(100)), milliseconds(100));
}

TEST(RangePlan, AsksForWhatARangeLacks) {
  // The request resumes after what arrived: 100 + 50 = 150, up to the known end 199.
  EXPECT_EQ(RangeRequestText(Running(100, 199, 50)), "150-199");
  EXPECT_EQ(RangeRequestText(Running(0, -1, 0)), "0-");
  EXPECT_EQ(RangeRequestText(Running(0, -1, 70)), "70-");
}

}  // namespace
