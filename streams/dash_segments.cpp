/*
 * Turns one representation's segment addressing into a flat list of pieces. Each piece is an
 * absolute address with an optional byte range, a kind and a length in seconds. AppendDashPieces
 * picks a path by addressing mode. Templates go through TemplatePieces and, when a timeline is
 * present, through TimelinePieces. Every piece is admitted through TemplateFiller::Keep, which
 * charges its bytes to the shared DashPieceBudget. Pieces are first gathered in a scratch vector,
 * so a refusal at any point leaves the caller's list and the budget's byte count as they were.
 */
#include "streams/dash_segments.h"

#include <cmath>

#include "streams/address_resolve.h"
#include "streams/dash_template.h"

namespace {

constexpr const char* kTooManyPieces = "it lists too many segments";
constexpr const char* kTooManyBytes = "its segments would take more than 256 MiB of memory";

// How many segments of `duration` fill `seconds` at `timescale`: a segment
// cut short by the end still counts.
std::uint64_t SegmentsIn(double seconds, std::uint64_t timescale, double duration) {
  if (!(duration > 0) || !(seconds > 0)) return 0;
  // The 1e-6 slack keeps an exact fill from rounding up. 12 s at timescale 1000 with duration 4000
  // gives 3.0 and stays 3, while 10 s at timescale 10 with duration 40 gives 2.5 and becomes 3.
  const double count = std::ceil(seconds * static_cast<double>(timescale) / duration - 1e-6);
  if (!(count > 0)) return 0;
  // Counts above kMaxStreamPieces are pinned to one more than it, so the caller's limit check
  // still fails and the cast never sees a huge double.
  return count >= static_cast<double>(kMaxStreamPieces) + 1 ? kMaxStreamPieces + 1 : static_cast<std::uint64_t>(count);
}

// `value` rounded to a whole number of timescale units, at most UINT64_MAX.
std::uint64_t Units(double value) {
  if (!(value > 0)) return 0;
  // Values at or above the double nearest UINT64_MAX are pinned there instead of being rounded.
  return value >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(std::llround(value));
}

// Adds a piece to `out` for each filled media template, counting its bytes.
struct TemplateFiller {
  // The filler holds references, so the representation, the output vector and the budget must all
  // outlive it; the representation's id and bandwidth fill every template.
  const DashRepresentation& representation;
  std::vector<StreamPiece>& out;
  DashPieceBudget& budget;

  // False, with `budget` saying why, when the piece cannot be added.
  bool Add(std::uint64_t number, std::uint64_t time, double duration) {
    // Each filled address is resolved against segments.base. The piece's seconds are `duration`
    // divided by the timescale, so a 40-unit duration at timescale 10 gives 4 seconds.
    StreamPiece piece;
    const DashSegments& segments = representation.segments;
    piece.address = ResolveAddress(
        segments.base, FillDashTemplate(segments.media, {representation.id, number, time,
                                                         static_cast<std::uint64_t>(representation.bandwidth)}));
    piece.seconds = duration / static_cast<double>(segments.timescale);
    return Keep(std::move(piece), out, budget);
  }

  static bool Keep(StreamPiece piece, std::vector<StreamPiece>& out, DashPieceBudget& budget) {
    // The address length is checked before any bytes are charged, so an overlong address leaves
    // the byte count alone.
    if (piece.address.size() > kLongestStreamAddress) {
      budget.status = StreamStatus::kUnreadable;
      budget.detail = "an address longer than 8 KiB";
      return false;
    }
    // On a byte overrun, budget.bytes keeps the rejected piece's share; AppendDashPieces restores
    // the count it saw on entry.
    budget.bytes += PieceBytes(piece);
    if (budget.bytes > kMaxStreamPlanBytes) {
      budget.status = StreamStatus::kTooLarge;
      budget.detail = kTooManyBytes;
      return false;
    }
    out.push_back(std::move(piece));
    return true;
  }
};

// The timeline's pieces; false when there are too many.
bool TimelinePieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                    std::vector<StreamPiece>& out, DashPieceBudget& budget) {
  const DashSegments& segments = representation.segments;
  const std::vector<DashTimelineEntry>& timeline = segments.timeline;
  TemplateFiller filler{representation, out, budget};
  // Time starts at 0 and carries from entry to entry, so an entry without its own time starts
  // where the previous one ended; numbers run on from startNumber across all entries.
  std::uint64_t time = 0;
  std::uint64_t number = segments.startNumber;
  std::size_t made = 0;
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    const DashTimelineEntry& entry = timeline[i];
    if (entry.time) time = *entry.time;
    // A zero-duration entry still moves the clock to its explicit time but adds no segments.
    if (entry.duration == 0) continue;
    std::uint64_t count = 0;
    if (entry.repeat >= 0) {
      count = static_cast<std::uint64_t>(entry.repeat) + 1;
    } else {
      // A negative repeat runs up to the next entry's explicit time, or else to the period's end
      // in timescale units counted from presentationTimeOffset.
      std::optional<std::uint64_t> end;
      if (i + 1 < timeline.size() && timeline[i + 1].time) {
        end = *timeline[i + 1].time;
      } else if (periodSeconds) {
        end = segments.presentationTimeOffset +
              static_cast<std::uint64_t>(std::llround(*periodSeconds * static_cast<double>(segments.timescale)));
      }
      // Ceiling division: for time 0, duration 2 and a next entry at 6, (6 - 0 + 1) / 2 = 3
      // segments at 0, 2 and 4. With no end, or an end not past the current time, one segment is
      // made.
      count = end && *end > time ? (*end - time + entry.duration - 1) / entry.duration : 1;
    }
    // count is tested alone first so that adding it to `made` cannot wrap around.
    if (count > kMaxStreamPieces || made + count > kMaxStreamPieces) {
      budget.status = StreamStatus::kTooLarge;
      budget.detail = kTooManyPieces;
      return false;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
      if (!filler.Add(number++, time, static_cast<double>(entry.duration))) return false;
      time += entry.duration;
    }
    made += count;
  }
  return true;
}

bool TemplatePieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                    std::vector<StreamPiece>& out, DashPieceBudget& budget) {
  const DashSegments& segments = representation.segments;
  // The initialization piece always comes first and fills its template with number and time 0.
  if (!segments.initialization.empty()) {
    StreamPiece init;
    init.kind = PieceKind::kInit;
    init.address = ResolveAddress(
        segments.base,
        FillDashTemplate(segments.initialization,
                         {representation.id, 0, 0, static_cast<std::uint64_t>(representation.bandwidth)}));
    if (!TemplateFiller::Keep(std::move(init), out, budget)) return false;
  }
  // A timeline takes precedence over a fixed duration and an endNumber.
  if (!segments.timeline.empty()) return TimelinePieces(representation, periodSeconds, out, budget);
  if (!(segments.duration > 0)) {
    // One segment for the whole period.
    if (!TemplateFiller{representation, out, budget}.Add(segments.startNumber, segments.presentationTimeOffset, 0)) {
      return false;
    }
    // Add was given a zero duration, so the piece's seconds are replaced by the period's length,
    // or 0 when that is unknown.
    out.back().seconds = periodSeconds.value_or(0);
    return true;
  }
  std::uint64_t count = 0;
  // endNumber wins over the period, and an endNumber below startNumber gives no segments. With
  // neither known, count stays 0 and only the initialization piece, if any, is made.
  if (segments.endNumber) {
    count = *segments.endNumber >= segments.startNumber ? *segments.endNumber - segments.startNumber + 1 : 0;
  } else if (periodSeconds) {
    count = SegmentsIn(*periodSeconds, segments.timescale, segments.duration);
  }
  if (count > kMaxStreamPieces) {
    budget.status = StreamStatus::kTooLarge;
    budget.detail = kTooManyPieces;
    return false;
  }
  TemplateFiller filler{representation, out, budget};
  for (std::uint64_t k = 0; k < count; ++k) {
    // Each time is computed from the offset and k and rounded on its own, so rounding does not
    // carry from one segment to the next. Duration 2.5 from offset 0 gives 0, 3 (2.5 rounded away
    // from zero), 5.
    const std::uint64_t time = Units(static_cast<double>(segments.presentationTimeOffset) +
                                     static_cast<double>(k) * segments.duration);
    if (!filler.Add(segments.startNumber + k, time, segments.duration)) return false;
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
                      std::vector<StreamPiece>& pieces, DashPieceBudget& budget) {
  const DashSegments& segments = representation.segments;
  // Remembered so that a refusal can return the budget's byte count to what it was before this
  // representation.
  const std::size_t bytesBefore = budget.bytes;
  // Pieces reach `pieces` only when everything fits.
  std::vector<StreamPiece> made;
  bool fits = true;
  switch (segments.addressing) {
    case DashAddressing::kSingleFile:
      // The whole base address becomes one unranged media piece that lasts the period, or 0
      // seconds when the period is unknown.
      fits = TemplateFiller::Keep(PieceOf(DashUrl{segments.base, std::nullopt}, PieceKind::kMedia,
                                          periodSeconds.value_or(0)),
                                  made, budget);
      break;
    case DashAddressing::kList: {
      if (segments.list.size() > kMaxStreamPieces) {
        budget.status = StreamStatus::kTooLarge;
        budget.detail = kTooManyPieces;
        fits = false;
        break;
      }
      if (segments.init) fits = TemplateFiller::Keep(PieceOf(*segments.init, PieceKind::kInit, 0), made, budget);
      // Every listed segment gets the same length: duration 5 at timescale 2 gives 2.5 seconds.
      const double seconds = segments.duration / static_cast<double>(segments.timescale);
      for (std::size_t i = 0; fits && i < segments.list.size(); ++i) {
        fits = TemplateFiller::Keep(PieceOf(segments.list[i], PieceKind::kMedia, seconds), made, budget);
      }
      break;
    }
    case DashAddressing::kTemplate:
      fits = TemplatePieces(representation, periodSeconds, made, budget);
      break;
  }
  // The limit covers the caller's existing pieces and the new ones together, not just this
  // representation.
  if (fits && pieces.size() + made.size() > kMaxStreamPieces) {
    budget.status = StreamStatus::kTooLarge;
    budget.detail = kTooManyPieces;
    fits = false;
  }
  if (!fits) {
    budget.bytes = bytesBefore;
    return false;
  }
  pieces.insert(pieces.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  return true;
}
