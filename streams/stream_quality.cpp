#include "streams/stream_quality.h"

std::optional<StreamQuality> QualityFromWord(std::string_view word) {
  if (word.empty() || word == "best") return StreamQuality::kBest;
  if (word == "1080") return StreamQuality::k1080;
  if (word == "720") return StreamQuality::k720;
  if (word == "480") return StreamQuality::k480;
  if (word == "audio") return StreamQuality::kAudio;
  return std::nullopt;
}

std::string_view QualityWord(StreamQuality quality) {
  switch (quality) {
    case StreamQuality::kBest:
      return "best";
    case StreamQuality::k1080:
      return "1080";
    case StreamQuality::k720:
      return "720";
    case StreamQuality::k480:
      return "480";
    case StreamQuality::kAudio:
      return "audio";
  }
  return "best";
}

int MaxHeight(StreamQuality quality) {
  switch (quality) {
    case StreamQuality::k1080:
      return 1080;
    case StreamQuality::k720:
      return 720;
    case StreamQuality::k480:
      return 480;
    case StreamQuality::kBest:
    case StreamQuality::kAudio:
      return 0;
  }
  return 0;
}

bool PreferPicture(StreamQuality quality, int height, std::int64_t bandwidth, int otherHeight,
                   std::int64_t otherBandwidth) {
  const int maxHeight = MaxHeight(quality);
  const bool fits = maxHeight == 0 || height <= maxHeight;
  const bool otherFits = maxHeight == 0 || otherHeight <= maxHeight;
  if (fits != otherFits) return fits;
  if (height != otherHeight) return fits ? height > otherHeight : height < otherHeight;
  return bandwidth > otherBandwidth;
}
