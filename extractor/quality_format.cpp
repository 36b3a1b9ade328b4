/*
 * Maps quality words to format selectors: best and audio get fixed ones, the height words cap the
 * video height, for example 720 gives "[height<=720]", and unrecognized text passes through
 * unchanged.
 */
#include "extractor/quality_format.h"

#include "streams/stream_quality.h"

std::string ExtractorFormat(std::string_view format) {
  const std::optional<StreamQuality> quality = QualityFromWord(format);
  if (!quality) return std::string(format);
  switch (*quality) {
    case StreamQuality::kBest:
      return "bv*+ba/b";
    case StreamQuality::kAudio:
      return "ba/b";
    case StreamQuality::k1080:
    case StreamQuality::k720:
    case StreamQuality::k480:
      break;
  }
  const std::string height = "[height<=" + std::to_string(MaxHeight(*quality)) + "]";
  return "bv*" + height + "+ba/b" + height + "/wv*+ba/w";
}
