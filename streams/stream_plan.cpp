#include "streams/stream_plan.h"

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
