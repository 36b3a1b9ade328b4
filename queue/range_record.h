// The note kept beside an unfinished download (TARGET.part.ranges): which
// file it is (its address, size and validators) and which ranges of it
// arrived in TARGET.part, so that a later queue fetches only the rest, and
// only while the file is still the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NotedRange {
  std::int64_t start = 0;
  std::int64_t end = -1;  // last byte; -1 when the file's size was unknown
  std::int64_t got = 0;   // bytes that arrived from `start` on

  bool operator==(const NotedRange&) const = default;
};

struct RangeRecord {
  std::string address;       // what was fetched
  std::int64_t total = -1;   // the file's size; -1 when unknown
  std::string etag;          // the file's ETag, as the server sent it; empty when none
  std::string lastModified;  // its Last-Modified; empty when none
  std::vector<NotedRange> ranges;

  bool operator==(const RangeRecord&) const = default;
};

// Every note takes at least this many bytes, in whole steps of it, so that
// it can be rewritten in place when the disk has filled up.
inline constexpr std::size_t kRecordReserve = 4096;

// The note's text: a heading line, "address", "total", "etag" and
// "modified" lines, a "range START END GOT" line for each range and a
// closing "sum" line over all of it, padded with blanks to a multiple of
// kRecordReserve bytes. A line break in a value is written as a blank.
std::string RangeRecordText(const RangeRecord& record);

// The note read back. Nothing when the text is not such a note (a sum that
// does not match included), holds no range, names bytes beyond a part file
// of `partSize` bytes, or when its ranges do not tile the file: in order of
// start, from byte 0, each starting right after the one before, the last
// ending at total - 1 (or one range of unknown end when the total is unknown).
std::optional<RangeRecord> ParseRangeRecord(std::string_view text, std::int64_t partSize);
