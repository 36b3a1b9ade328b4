/*
 * Functions over the vector of Range kept for one item: building it from a saved note, noting it
 * back, counting, splitting, restarting and choosing what to fetch next. Ranges are only ever
 * appended or marked dropped, never erased, so an index into the vector, such as a transfer's
 * range, keeps naming the same range.
 */
#include "queue/range_plan.h"

#include <algorithm>

RangePlan PlanFromRecord(const std::optional<RangeRecord>& record) {
  RangePlan plan;
  if (record) {
    plan.total = record->total;
    for (const NotedRange& kept : record->ranges) {
      Range range;
      range.start = kept.start;
      range.end = kept.end;
      range.got = kept.got;
      // A range of unknown end is never done here, even with bytes arrived.
      range.done = range.end >= 0 && range.got == range.Length();
      plan.ranges.push_back(range);
    }
  }
  // A missing note or one without ranges gives a single range from byte 0 of unknown end, and the
  // noted total is discarded too.
  if (plan.ranges.empty()) {
    plan.total = -1;
    plan.ranges.push_back(Range{});
  }
  return plan;
}

RangeRecord RecordOfRanges(const std::vector<Range>& ranges, std::int64_t total) {
  RangeRecord record;
  record.total = total;
  for (const Range& range : ranges) {
    if (!range.dropped) record.ranges.push_back({range.start, range.end, range.got});
  }
  return record;
}

std::int64_t ArrivedBytes(const std::vector<Range>& ranges) {
  std::int64_t bytes = 0;
  for (const Range& range : ranges) {
    if (!range.dropped) bytes += range.got;
  }
  return bytes;
}

int ActiveRanges(const std::vector<Range>& ranges) {
  return static_cast<int>(std::count_if(ranges.begin(), ranges.end(), [](const Range& r) { return r.active; }));
}

int SplitLargestRange(std::vector<Range>& ranges, std::int64_t smallestRange) {
  Range* largest = nullptr;
  for (Range& range : ranges) {
    if (range.active && !range.dropped && range.end >= 0 && (largest == nullptr || range.Left() > largest->Left())) {
      largest = &range;
    }
  }
  // Example: 0-999 with 200 got has 800 left; with smallestRange 100 it splits, the new range
  // starting at 0 + 200 + 400 = 600 and the old one ending at 599.
  if (largest == nullptr || largest->Left() < 2 * smallestRange) return -1;
  Range added;
  added.end = largest->end;
  added.start = largest->start + largest->got + largest->Left() / 2;
  largest->end = added.start - 1;
  ranges.push_back(added);
  return static_cast<int>(ranges.size()) - 1;
}

bool StartOverWhole(std::vector<Range>& ranges, std::size_t kept, std::int64_t length) {
  Range& range = ranges[kept];
  // A lone first request from byte 0 only gets its end set; anything else counts as a restart and
  // drops the other ranges.
  const bool restart = range.start + range.got != 0 || ranges.size() > 1;
  if (restart) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i != kept) ranges[i].dropped = true;
    }
  }
  range.start = 0;
  range.got = 0;
  range.end = length >= 0 ? length - 1 : -1;
  return restart;
}

int NextDueRange(const std::vector<Range>& ranges, QueueClock::time_point now) {
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const Range& range = ranges[r];
    // A fresh range's due is the clock's epoch, so it is due at once.
    if (range.active || range.done || range.dropped || range.due > now) continue;
    return static_cast<int>(r);
  }
  return -1;
}

std::chrono::milliseconds UntilDue(const std::vector<Range>& ranges, QueueClock::time_point now,
                                   std::chrono::milliseconds limit) {
  for (const Range& range : ranges) {
    if (range.active || range.done || range.dropped) continue;
    // duration_cast truncates, so 1 ms is added to wake after the due time rather than just before
    // it; an overdue range gives a negative value that the clamp below turns into zero.
    limit = std::min(limit, std::chrono::duration_cast<std::chrono::milliseconds>(range.due - now) +
                                std::chrono::milliseconds(1));
  }
  return std::max(limit, std::chrono::milliseconds(0));
}

std::string RangeRequestText(const Range& range) {
  return std::to_string(range.start + range.got) + "-" + (range.end >= 0 ? std::to_string(range.end) : std::string());
}
