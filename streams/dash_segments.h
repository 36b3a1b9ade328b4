// Expanding one DASH representation's segment addressing into pieces.
#pragma once

#include <optional>
#include <vector>

#include "streams/dash_manifest.h"
#include "streams/stream_plan.h"

// Appends the pieces of `representation` in one period lasting
// `periodSeconds` (nothing: unknown) to `pieces`:
// - a single file: the BaseURL whole, as one media piece;
// - a SegmentList: its Initialization, then every SegmentURL with its range;
// - a SegmentTemplate: the initialization, then the media template filled
//   for every entry of the SegmentTimeline (r repeats; r=-1 up to the next
//   entry or the period's end), else for startNumber up to endNumber, else
//   for as many segments of `duration` as fill the period.
// Every address is made absolute against the representation's BaseURL.
// False (with `pieces` as it was) when the period would take more than
// kMaxStreamPieces pieces.
bool AppendDashPieces(const DashRepresentation& representation, std::optional<double> periodSeconds,
                      std::vector<StreamPiece>& pieces);
