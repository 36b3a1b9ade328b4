// What one link of an answer holds, in words the list shows beside it.
#pragma once

#include <cstdint>
#include <string>

#include "streams/stream_plan.h"

// What is known of a link's content.
struct ContentFacts {
  TrackRole role = TrackRole::kBoth;
  bool roleKnown = false;     // false: whether it holds picture, sound or both was not said
  int height = 0;             // the picture's lines; 0 when not said
  std::int64_t bytes = 0;     // the file's size; 0 when not said
  bool bytesGuessed = false;  // `bytes` is an estimate
};

// The words for `facts` (UTF-8): "画面和声音", "仅画面" or "仅声音" when the
// role is known, the height as "1080p" (not for sound only) and the size as
// "850 KB", "12.5 MB" or "1.2 GB" (binary units; "约 " before an estimate),
// joined by "，". Empty when nothing is known.
std::string ContentWords(const ContentFacts& facts);
