// The note kept beside an unfinished stream download (TARGET.part.pieces):
// which units of which track arrived in the tracks' part files, and where,
// so that a later queue fetches only the rest of the same plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NotedUnit {
  std::size_t track = 0;
  std::size_t unit = 0;
  std::int64_t offset = 0;  // where its bytes start in the track's part file
  std::int64_t length = 0;
};

struct StreamRecord {
  std::vector<std::string> fingerprints;  // UnitsFingerprint of each track, in order
  std::vector<NotedUnit> units;
};

// The note's text: a heading line, a line for each track's fingerprint, then
// "unit TRACK UNIT OFFSET LENGTH" a line.
std::string StreamRecordText(const StreamRecord& record);

// The most bytes the note of a plan can take: the heading, the tracks of
// `fingerprints` and `units` units in all, each with the longest numbers.
std::size_t StreamRecordLimit(const std::vector<std::string>& fingerprints, std::size_t units);

// The note read back; empty when the text is not such a note, or names a
// unit of a track it does not list, or a negative place or size.
std::optional<StreamRecord> ParseStreamRecord(std::string_view text);
