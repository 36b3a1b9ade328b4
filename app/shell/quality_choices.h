// The choices of "清晰度", in order, with their captions: the main window's
// box and the settings dialog's default show the same list.
#pragma once

#include "streams/stream_quality.h"

struct QualityChoice {
  const char* label;  // UTF-8
  StreamQuality quality;
};

inline constexpr QualityChoice kQualityChoices[] = {
    {"最佳", StreamQuality::kBest}, {"1080p", StreamQuality::k1080}, {"720p", StreamQuality::k720},
    {"480p", StreamQuality::k480},  {"仅音频", StreamQuality::kAudio},
};
