/*
 * Turns ContentFacts into the short note shown beside a link. Role, height and size are each added
 * only when known and joined with a full-width comma.
 */
#include "service/link_note_words.h"

#include <cstdio>

namespace {

std::string SizeWords(std::int64_t bytes, bool guessed) {
  constexpr double kKib = 1024.0, kMib = kKib * 1024, kGib = kMib * 1024;
  const double size = static_cast<double>(bytes);
  char text[32];
  if (size < kMib) {
    // Below 1 KiB the size still reads "1 KB". For example, 870400 bytes / 1024 gives "850 KB".
    std::snprintf(text, sizeof text, "%.0f KB", size < kKib ? 1.0 : size / kKib);
  } else if (size < kGib) {
    std::snprintf(text, sizeof text, "%.1f MB", size / kMib);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", size / kGib);
  }
  // The estimate marker is put in front of the finished number.
  return guessed ? "约 " + std::string(text) : std::string(text);
}

void Join(std::string& words, const std::string& part) {
  if (!words.empty()) words += "，";
  words += part;
}

}  // namespace

std::string ContentWords(const ContentFacts& facts) {
  std::string words;
  if (facts.roleKnown || facts.role != TrackRole::kBoth) {
    // A video or audio role is named even when roleKnown is false. kBoth is named only when it is
    // known.
    Join(words, facts.role == TrackRole::kVideo ? "仅画面" : facts.role == TrackRole::kAudio ? "仅声音" : "画面和声音");
  }
  if (facts.height > 0 && facts.role != TrackRole::kAudio) Join(words, std::to_string(facts.height) + "p");
  if (facts.bytes > 0) Join(words, SizeWords(facts.bytes, facts.bytesGuessed));
  return words;
}
