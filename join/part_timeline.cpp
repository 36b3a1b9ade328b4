/*
 * Decides a part's shift from where the earlier parts left each stream. The part keeps
 * previousShift when every comparable stream runs on; otherwise the shift is the largest end minus
 * first decoding time, so no stream overlaps its end.
 */
#include "join/part_timeline.h"

#include <algorithm>
#include <limits>

PartPlacement PlacePart(std::span<const std::optional<StreamEnd>> ends,
                        std::span<const std::optional<std::int64_t>> firstDts, std::int64_t previousShift) {
  bool compared = false;
  bool runsOn = true;
  std::int64_t closing = std::numeric_limits<std::int64_t>::min();
  const std::size_t count = std::min(ends.size(), firstDts.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!ends[i] || !firstDts[i]) continue;
    compared = true;
    const std::int64_t at = *firstDts[i] + previousShift;
    // For example, with end 2,000,000 and lastDts 1,960,000, a first DTS of 0 and shift 0 gives at
    // 0, which does not run on, so closing becomes 2,000,000.
    if (at <= ends[i]->lastDts || at > ends[i]->end + kRunOnSlack) runsOn = false;
    closing = std::max(closing, ends[i]->end - *firstDts[i]);
  }
  if (!compared || runsOn) return PartPlacement{previousShift, compared};
  return PartPlacement{closing, false};
}
