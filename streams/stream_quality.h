// The quality a user asks for, as the words the program, its command line and
// the service's query share: "best", "1080", "720", "480" and "audio".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class StreamQuality {
  kBest,  // the best picture with the best sound
  k1080,  // the best picture at most 1080 lines high
  k720,
  k480,
  kAudio,  // sound only (the smallest whole video where there is no sound alone)
};

// The quality a word names ("best", "1080", "720", "480", "audio"; "" is
// best); nothing for any other word.
std::optional<StreamQuality> QualityFromWord(std::string_view word);

// The word for `quality`, as QualityFromWord reads it.
std::string_view QualityWord(StreamQuality quality);

// The highest picture a quality allows, in lines; 0 for no limit (best, audio).
int MaxHeight(StreamQuality quality);

// True when a picture `height` lines high at `bandwidth` bits per second
// suits `quality` better than one of `otherHeight` at `otherBandwidth`: one
// within the quality's height beats one above it; within, the higher
// picture wins; above, the lower one; then the higher bandwidth. A height
// of 0 (unknown) counts as within.
bool PreferPicture(StreamQuality quality, int height, std::int64_t bandwidth, int otherHeight,
                   std::int64_t otherBandwidth);
