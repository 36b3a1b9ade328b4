// The note kept beside an unfinished download (TARGET.part.ranges): which
// ranges of the file arrived in TARGET.part, so that a later queue fetches
// only the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NotedRange {
  std::int64_t start = 0;
  std::int64_t end = -1;  // last byte; -1 when the file's size was unknown
  std::int64_t got = 0;   // bytes that arrived from `start` on
};

struct RangeRecord {
  std::int64_t total = -1;  // the file's size; -1 when unknown
  std::vector<NotedRange> ranges;
};

// The note's text: a heading line, the total, then "START END GOT" a line.
std::string RangeRecordText(const RangeRecord& record);

// The note read back; empty when the text is not such a note, holds no
// range, or names bytes beyond a part file of `partSize` bytes.
std::optional<RangeRecord> ParseRangeRecord(std::string_view text, std::int64_t partSize);
