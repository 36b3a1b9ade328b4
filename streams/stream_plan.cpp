#include "streams/stream_plan.h"

#include <cstdint>

bool RangeFits(const ByteRange& range) {
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  return range.length > 0 && range.offset <= kLargest && range.length <= kLargest - range.offset;
}

const std::string& SharedText::str() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

std::size_t PieceBytes(const StreamPiece& piece) { return sizeof(StreamPiece) + piece.address.capacity(); }

std::string_view StreamStatusName(StreamStatus status) {
  switch (status) {
    case StreamStatus::kReady:
      return "ready";
    case StreamStatus::kUnreadable:
      return "unreadable";
    case StreamStatus::kProtected:
      return "protected";
    case StreamStatus::kEmpty:
      return "empty";
    case StreamStatus::kTooLarge:
      return "too large";
    case StreamStatus::kFetchFailed:
      return "fetch failed";
  }
  return "unknown";
}

std::string_view TrackRoleName(TrackRole role) {
  switch (role) {
    case TrackRole::kBoth:
      return "both";
    case TrackRole::kVideo:
      return "video";
    case TrackRole::kAudio:
      return "audio";
  }
  return "both";
}
