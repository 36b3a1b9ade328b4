#include "streams/dash_segments.h"

#include <cmath>

#include "streams/address_resolve.h"
#include "streams/dash_template.h"

namespace {

// How many segments of `duration` fill `seconds` at `timescale`: a segment
// cut short by the end still counts.
std::uint64_t SegmentsIn(double seconds, std::uint64_t timescale, std::uint64_t duration) {
  if (duration == 0 || !(seconds > 0)) return 0;
  const double count = std::ceil(seconds * static_cast<double>(timescale) / static_cast<double>(duration) - 1e-6);
  if (!(count > 0)) return 0;
  return count >= static_cast<double>(kMaxStreamPieces) + 1 ? kMaxStreamPieces + 1 : static_cast<std::uint64_t>(count);
}

struct TemplateFiller {
  const DashRepresentation& representation;
  std::vector<StreamPiece>& out;

  void Add(std::uint64_t number, std::uint64_t time, std::uint64_t duration) {
    StreamPiece piece;
    const DashSegments& segments = representation.segments;
    piece.address = ResolveAddress(
        segments.base, FillDashTemplate(segments.media, {representation.id, number, time,
                                                         static_cast<std::uint64_t>(representation.bandwidth)}));
    piece.seconds = static_cast<double>(duration) / static_cast<double>(segments.timescale);
    out.push_back(std::move(piece));
  }
};

// The timeline's pieces; false when there are too many.
bool TimelinePieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                    std::vector<StreamPiece>& out) {
  const DashSegments& segments = representation.segments;
  const std::vector<DashTimelineEntry>& timeline = segments.timeline;
  TemplateFiller filler{representation, out};
  std::uint64_t time = 0;
  std::uint64_t number = segments.startNumber;
  std::size_t made = 0;
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    const DashTimelineEntry& entry = timeline[i];
    if (entry.time) time = *entry.time;
    if (entry.duration == 0) continue;
    std::uint64_t count = 0;
    if (entry.repeat >= 0) {
      count = static_cast<std::uint64_t>(entry.repeat) + 1;
    } else {
      std::optional<std::uint64_t> end;
      if (i + 1 < timeline.size() && timeline[i + 1].time) {
        end = *timeline[i + 1].time;
      } else if (periodSeconds) {
        end = segments.presentationTimeOffset +
              static_cast<std::uint64_t>(std::llround(*periodSeconds * static_cast<double>(segments.timescale)));
      }
      count = end && *end > time ? (*end - time + entry.duration - 1) / entry.duration : 1;
    }
    if (count > kMaxStreamPieces || made + count > kMaxStreamPieces) return false;
    for (std::uint64_t k = 0; k < count; ++k) {
      filler.Add(number++, time, entry.duration);
      time += entry.duration;
    }
    made += count;
  }
  return true;
}

bool TemplatePieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                    std::vector<StreamPiece>& out) {
  const DashSegments& segments = representation.segments;
  if (!segments.initialization.empty()) {
    StreamPiece init;
    init.kind = PieceKind::kInit;
    init.address = ResolveAddress(
        segments.base,
        FillDashTemplate(segments.initialization,
                         {representation.id, 0, 0, static_cast<std::uint64_t>(representation.bandwidth)}));
    out.push_back(std::move(init));
  }
  if (!segments.timeline.empty()) return TimelinePieces(representation, periodSeconds, out);
  if (segments.duration == 0) {
    // One segment for the whole period.
    TemplateFiller{representation, out}.Add(segments.startNumber, segments.presentationTimeOffset, 0);
    out.back().seconds = periodSeconds.value_or(0);
    return true;
  }
  std::uint64_t count = 0;
  if (segments.endNumber) {
    count = *segments.endNumber >= segments.startNumber ? *segments.endNumber - segments.startNumber + 1 : 0;
  } else if (periodSeconds) {
    count = SegmentsIn(*periodSeconds, segments.timescale, segments.duration);
  }
  if (count > kMaxStreamPieces) return false;
  TemplateFiller filler{representation, out};
  for (std::uint64_t k = 0; k < count; ++k) {
    filler.Add(segments.startNumber + k, segments.presentationTimeOffset + k * segments.duration, segments.duration);
  }
  return true;
}

StreamPiece PieceOf(const DashUrl& url, PieceKind kind, double seconds) {
  StreamPiece piece;
  piece.address = url.address;
  piece.range = url.range;
  piece.kind = kind;
  piece.seconds = seconds;
  return piece;
}

}  // namespace

bool AppendDashPieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                      std::vector<StreamPiece>& pieces) {
  const DashSegments& segments = representation.segments;
  std::vector<StreamPiece> made;
  switch (segments.addressing) {
    case DashAddressing::kSingleFile:
      made.push_back(PieceOf(DashUrl{segments.base, std::nullopt}, PieceKind::kMedia, periodSeconds.value_or(0)));
      break;
    case DashAddressing::kList: {
      if (segments.list.size() > kMaxStreamPieces) return false;
      if (segments.init) made.push_back(PieceOf(*segments.init, PieceKind::kInit, 0));
      const double seconds = static_cast<double>(segments.duration) / static_cast<double>(segments.timescale);
      for (const DashUrl& url : segments.list) made.push_back(PieceOf(url, PieceKind::kMedia, seconds));
      break;
    }
    case DashAddressing::kTemplate:
      if (!TemplatePieces(representation, periodSeconds, made)) return false;
      break;
  }
  if (pieces.size() + made.size() > kMaxStreamPieces) return false;
  pieces.insert(pieces.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  return true;
}
