// Expanding one DASH representation's segment addressing into pieces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "streams/dash_manifest.h"
#include "streams/stream_plan.h"

// What a track's pieces take so far (PieceBytes), and why appending to
// them stopped.
struct DashPieceBudget {
  std::size_t bytes = 0;
  StreamStatus status = StreamStatus::kReady;
  std::string detail;
};

// Appends the pieces of `representation` in one period lasting
// `periodSeconds` (nothing: unknown) to `pieces`:
// - a single file: the BaseURL whole, as one media piece;
// - a SegmentList: its Initialization, then every SegmentURL with its range;
// - a SegmentTemplate: the initialization, then the media template filled
//   for every entry of the SegmentTimeline (r repeats; r=-1 up to the next
//   entry or the period's end), else for startNumber up to endNumber, else
//   for as many segments of `duration` (which may be fractional) as fill the
//   period.
// Every address is made absolute against the representation's BaseURL.
// False (with `pieces` as it was, `budget` saying why) when `pieces` would
// hold more than kMaxStreamPieces pieces or more than kMaxStreamPlanBytes
// bytes (kTooLarge), or a filled address is longer than
// kLongestStreamAddress (kUnreadable).
bool AppendDashPieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                      std::vector<StreamPiece>& pieces, DashPieceBudget& budget);
