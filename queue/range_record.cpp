/*
 * Writes and reads the text note of which ranges of a part file arrived. The writer emits lines in
 * a fixed order, closes them with a sum over all bytes before the sum line, then pads with blanks.
 * The reader takes the same lines in the same order, stops at the sum line and checks the sum,
 * that only blanks follow, each range's bounds against the total and part size, and that the
 * ranges tile the file. Any mismatch gives nothing, never a partial record.
 */
#include "queue/range_record.h"

#include <algorithm>
#include <charconv>

namespace {

// The heading carries the form's number, so a note of the earlier form is refused on its first
// line.
constexpr std::string_view kHeading = "polvane ranges 2";

// A line break inside a value would start a line the reader takes for another key, so each becomes
// a blank.
std::string OneLine(std::string value) {
  std::replace_if(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return value;
}

// FNV-1a over the bytes, to tell a note torn by a crash from a whole one.
std::uint64_t Sum(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The whole text must be the number: empty or "12x" fails, while a leading minus reads, so -1 is
// accepted.
bool ReadNumber(std::string_view text, std::int64_t& number) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Splits off the next line of `rest` (without its "\n"); false at the end.
bool NextLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const std::size_t end = rest.find('\n');
  // A last line without "\n" is not returned, so a note cut off mid-line fails before its sum is
  // reached.
  if (end == std::string_view::npos) return false;  // every line ends in "\n"
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

// The value after `key` and a blank on `line`; false when the line is another.
bool Field(std::string_view line, std::string_view key, std::string_view& value) {
  // The key must be followed by a blank, so "totals 5" is not a "total" line; an empty value such
  // as "etag " is accepted.
  if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ') return false;
  value = line.substr(key.size() + 1);
  return true;
}

bool ReadRange(std::string_view text, NotedRange& range) {
  std::int64_t values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t blank = text.find(' ');
    // The first two numbers must be followed by a blank and the third must not: "0 99 50" reads,
    // "0 99" and "0 99 50 1" fail.
    if ((i < 2) == (blank == std::string_view::npos)) return false;
    if (!ReadNumber(text.substr(0, blank), values[i])) return false;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  range = NotedRange{values[0], values[1], values[2]};
  return true;
}

// The vector is taken by value, so sorting leaves the record's order as written.
bool Tiles(std::vector<NotedRange> ranges, std::int64_t total) {
  std::sort(ranges.begin(), ranges.end(), [](const NotedRange& a, const NotedRange& b) { return a.start < b.start; });
  if (total < 0) return ranges.size() == 1 && ranges[0].start == 0 && ranges[0].end == -1;
  std::int64_t next = 0;
  for (const NotedRange& range : ranges) {
    // Example with total 300: 0-99 sets next to 100, 100-299 sets it to 300, which equals the
    // total; a range starting at 150 instead fails on start. A known total also refuses an end of
    // -1 here, since it lies below the start.
    if (range.start != next || range.end < range.start) return false;
    next = range.end + 1;
  }
  return next == total;
}

}  // namespace

std::string RangeRecordText(const RangeRecord& record) {
  std::string text = std::string(kHeading) + "\n";
  text += "address " + OneLine(record.address) + "\n";
  text += "total " + std::to_string(record.total) + "\n";
  text += "etag " + OneLine(record.etag) + "\n";
  text += "modified " + OneLine(record.lastModified) + "\n";
  for (const NotedRange& range : record.ranges) {
    text += "range " + std::to_string(range.start) + " " + std::to_string(range.end) + " " +
            std::to_string(range.got) + "\n";
  }
  text += "sum " + std::to_string(Sum(text)) + "\n";
  // Rounds up to a multiple of kRecordReserve: 180 bytes become 4096, 4097 become 8192.
  const std::size_t padded = (text.size() + kRecordReserve - 1) / kRecordReserve * kRecordReserve;
  text.resize(padded, ' ');
  return text;
}

std::optional<RangeRecord> ParseRangeRecord(std::string_view text, std::int64_t partSize) {
  const std::string_view whole = text;
  std::string_view line;
  RangeRecord record;
  std::string_view value;
  if (!NextLine(text, line) || line != kHeading) return std::nullopt;
  if (!NextLine(text, line) || !Field(line, "address", value)) return std::nullopt;
  record.address = value;
  if (!NextLine(text, line) || !Field(line, "total", value) || !ReadNumber(value, record.total) ||
      record.total < -1) {
    return std::nullopt;
  }
  if (!NextLine(text, line) || !Field(line, "etag", value)) return std::nullopt;
  record.etag = value;
  if (!NextLine(text, line) || !Field(line, "modified", value)) return std::nullopt;
  record.lastModified = value;
  for (;;) {
    // The offset of the line about to be read, so the sum covers exactly the bytes before the
    // "sum" line, as the writer summed them.
    const std::size_t lineStart = whole.size() - text.size();
    if (!NextLine(text, line)) return std::nullopt;
    if (Field(line, "sum", value)) {
      if (value != std::to_string(Sum(whole.substr(0, lineStart)))) return std::nullopt;
      break;
    }
    NotedRange range;
    if (!Field(line, "range", value) || !ReadRange(value, range)) return std::nullopt;
    // Each range must lie within its own length and below the total, and the bytes it got must lie
    // inside the part file; a range with nothing got may begin beyond it.
    const bool sound = range.start >= 0 && range.got >= 0 && range.end >= -1 &&
                       (range.end < 0 || range.got <= range.end - range.start + 1) &&
                       (record.total < 0 || range.end < record.total) &&
                       (range.got == 0 || range.start + range.got <= partSize);
    if (!sound) return std::nullopt;
    record.ranges.push_back(range);
  }
  // Only the blank padding may follow the sum line; any other byte refuses the note.
  if (text.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
  if (record.ranges.empty() || !Tiles(record.ranges, record.total)) return std::nullopt;
  return record;
}
