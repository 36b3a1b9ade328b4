// Reads arbitrary bytes as the note beside a part file: a note accepted
// describes the part file soundly (its ranges tile the file, none holds more
// than it can, none reaches past the part file) and writes back to the same
// note. The first eight bytes give the part file's size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "queue/range_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int64_t partSize = 0;
  if (size >= sizeof partSize) {
    std::memcpy(&partSize, data, sizeof partSize);
    data += sizeof partSize;
    size -= sizeof partSize;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<RangeRecord> record = ParseRangeRecord(text, partSize);
  if (!record) return 0;
  if (record->ranges.empty()) __builtin_trap();
  std::int64_t covered = 0;
  for (const NotedRange& range : record->ranges) {
    if (range.start < 0 || range.got < 0) __builtin_trap();
    if (range.end >= 0 && range.got > range.end - range.start + 1) __builtin_trap();
    if (range.got > 0 && range.start + range.got > partSize) __builtin_trap();
    if (range.end >= 0) covered += range.end - range.start + 1;
  }
  if (record->total >= 0 && covered != record->total) __builtin_trap();
  const std::optional<RangeRecord> again = ParseRangeRecord(RangeRecordText(*record), partSize);
  if (!again || *again != *record) __builtin_trap();
  return 0;
}
