#include "queue/range_record.h"

#include <sstream>

namespace {

constexpr std::string_view kHeading = "polvane ranges 1";

}  // namespace

std::string RangeRecordText(const RangeRecord& record) {
  std::string text = std::string(kHeading) + "\n" + std::to_string(record.total) + "\n";
  for (const NotedRange& range : record.ranges) {
    text += std::to_string(range.start) + " " + std::to_string(range.end) + " " + std::to_string(range.got) + "\n";
  }
  return text;
}

std::optional<RangeRecord> ParseRangeRecord(std::string_view text, std::int64_t partSize) {
  std::istringstream lines{std::string(text)};
  std::string heading;
  RangeRecord record;
  if (!std::getline(lines, heading) || heading != kHeading || !(lines >> record.total) || record.total < -1) {
    return std::nullopt;
  }
  NotedRange range;
  while (lines >> range.start >> range.end >> range.got) {
    const bool sound = range.start >= 0 && range.got >= 0 && range.end >= -1 &&
                       (range.end < 0 || range.got <= range.end - range.start + 1) &&
                       (record.total < 0 || range.end < record.total) &&
                       (range.got == 0 || range.start + range.got <= partSize);
    if (!sound) return std::nullopt;
    record.ranges.push_back(range);
  }
  lines >> std::ws;
  if (!lines.eof() || record.ranges.empty()) return std::nullopt;
  return record;
}
