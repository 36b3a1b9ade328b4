/*
 * Writes and reads the plain-text note of a stream download's arrived units: a heading line, a
 * track line per fingerprint, then a unit line of four numbers each. StreamRecordLimit bounds the
 * text's size from the same layout before any text is written.
 */
#include "queue/stream_record.h"

#include <sstream>

namespace {

constexpr std::string_view kHeading = "polvane stream pieces 1";
// "unit " and four numbers of at most 20 digits, with their spaces and the line's end.
constexpr std::size_t kLongestUnitLine = 5 + 4 * 21;

}  // namespace

std::string StreamRecordText(const StreamRecord& record) {
  std::string text = std::string(kHeading) + "\n";
  for (const std::string& fingerprint : record.fingerprints) text += "track " + fingerprint + "\n";
  for (const NotedUnit& unit : record.units) {
    text += "unit " + std::to_string(unit.track) + " " + std::to_string(unit.unit) + " " +
            std::to_string(unit.offset) + " " + std::to_string(unit.length) + "\n";
  }
  return text;
}

std::size_t StreamRecordLimit(const std::vector<std::string>& fingerprints, std::size_t units) {
  // Example: two fingerprints of 6 characters and 3 units add 3 * 89 + 2 * (7 + 6) bytes to the
  // heading and its newline; the 7 covers "track " and the line's end.
  std::size_t limit = kHeading.size() + 1 + units * kLongestUnitLine;
  for (const std::string& fingerprint : fingerprints) limit += 7 + fingerprint.size();
  return limit;
}

std::optional<StreamRecord> ParseStreamRecord(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string heading;
  if (!std::getline(lines, heading) || heading != kHeading) return std::nullopt;
  StreamRecord record;
  std::string word;
  while (lines >> word) {
    // Track lines count only before the first unit line; a later one falls through to the unit
    // check and is refused.
    if (word == "track" && record.units.empty()) {
      std::string fingerprint;
      if (!(lines >> fingerprint)) return std::nullopt;
      record.fingerprints.push_back(fingerprint);
      continue;
    }
    NotedUnit unit;
    if (word != "unit" || !(lines >> unit.track >> unit.unit >> unit.offset >> unit.length)) return std::nullopt;
    if (unit.track >= record.fingerprints.size() || unit.offset < 0 || unit.length < 0) return std::nullopt;
    record.units.push_back(unit);
  }
  // Reading stops at the first word that cannot be read, so the note holds only when the text ran
  // to its end, and it must list at least one track.
  if (!lines.eof() || record.fingerprints.empty()) return std::nullopt;
  return record;
}
