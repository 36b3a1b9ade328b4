// Where each part of a joined video goes on the joined timeline. Parts whose
// timestamps already run on from the part before (the segments of one
// stream) keep them; a part whose timestamps jump (a part that starts again
// at zero, an advertisement before the programme) is moved so that it starts
// where the parts before it ended, without a hole and without overlap. Free
// of FFmpeg: all times are in microseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// How far a stream's next part may start after where its last one ended and
// still count as running on, in microseconds: past that, the jump is closed.
inline constexpr std::int64_t kRunOnSlack = 1'000'000;

// One stream as the parts before left it, on the joined timeline.
struct StreamEnd {
  std::int64_t lastDts = 0;  // decoding time of its last packet
  std::int64_t end = 0;      // that time plus the packet's duration
};

struct PartPlacement {
  std::int64_t shift = 0;  // added to every time of the part
  bool ranOn = false;      // the part kept the shift of the part before
};

// Places the next part. `ends[i]` is stream i as the parts before left it
// (empty when it had no packet yet), `firstDts[i]` the decoding time of the
// part's first packet of stream i in the part's own time (empty when it shows
// none); both spans are as long as the part has streams. The part keeps
// `previousShift` when every stream that has both runs on: starts after its
// last packet and at most kRunOnSlack after its end. Otherwise the shift is
// the smallest that starts no stream before its end, so that the stream
// closest behind continues without a hole. With no stream to compare,
// `previousShift` stays.
PartPlacement PlacePart(std::span<const std::optional<StreamEnd>> ends,
                        std::span<const std::optional<std::int64_t>> firstDts, std::int64_t previousShift);
