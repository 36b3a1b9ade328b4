// How the download queue cuts a file into ranges: the ranges to fetch for a
// part file, splitting a running range in two, starting over when a server
// ignores Range, and the note kept of what arrived. Plain records, no network
// and no disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "queue/range_record.h"

using QueueClock = std::chrono::steady_clock;

// One range of a file and how far its fetching got.
struct Range {
  std::int64_t start = 0;
  std::int64_t end = -1;  // last byte; -1 while unknown
  std::int64_t got = 0;   // bytes that arrived from `start` on
  int tries = 0;          // failed attempts in a row
  QueueClock::time_point due{};  // not before this (retry back-off)
  bool active = false;    // a transfer is running for it
  bool done = false;
  bool dropped = false;   // given up after a clean restart of its item

  // Its size, or -1 while its end is unknown.
  std::int64_t Length() const { return end < 0 ? -1 : end - start + 1; }
  // Bytes still missing, or -1 while its end is unknown.
  std::int64_t Left() const { return end < 0 ? -1 : end - start + 1 - got; }
};

// The ranges of one file and its size (-1 while unknown).
struct RangePlan {
  std::int64_t total = -1;
  std::vector<Range> ranges;
};

// The plan to take up: the noted ranges (those complete marked done) and the
// noted size; without a note, one range for the whole file of unknown size.
RangePlan PlanFromRecord(const std::optional<RangeRecord>& record);

// The note of what arrived: the ranges not dropped, and `total`.
RangeRecord RecordOfRanges(const std::vector<Range>& ranges, std::int64_t total);

// Bytes that arrived in the ranges not dropped.
std::int64_t ArrivedBytes(const std::vector<Range>& ranges);

// How many ranges have a transfer running.
int ActiveRanges(const std::vector<Range>& ranges);

// Splits the running range with the most bytes left (of known end) at the
// middle of what it lacks, adding the second half as a new range: the new
// range's index, or -1 when none has at least 2 x `smallestRange` left.
int SplitLargestRange(std::vector<Range>& ranges, std::int64_t smallestRange);

// The server sent the whole file, of `length` bytes (-1 when unknown), in
// answer to range `kept`: that range becomes the whole file from its first
// byte with nothing arrived, and every other range is dropped. True when this
// throws away what was planned (a restart): the range did not ask for the
// first byte, or other ranges were planned.
bool StartOverWhole(std::vector<Range>& ranges, std::size_t kept, std::int64_t length);

// The index of the first range that waits for a transfer and is due at
// `now`, or -1.
int NextDueRange(const std::vector<Range>& ranges, QueueClock::time_point now);

// How long until the first range that waits for a transfer is due, at most
// `limit`; zero when one is due already.
std::chrono::milliseconds UntilDue(const std::vector<Range>& ranges, QueueClock::time_point now,
                                   std::chrono::milliseconds limit);

// The Range request for what `range` still lacks: "START-END", or "START-"
// while its end is unknown.
std::string RangeRequestText(const Range& range);
