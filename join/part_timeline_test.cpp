#include "join/part_timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t kMs = 1000;

TEST(PlacePart, KeepsTimesThatRunOnAndClosesJumps) {
  using End = std::optional<StreamEnd>;
  using Start = std::optional<std::int64_t>;
  const struct {
    const char* name;
    std::vector<End> ends;
    std::vector<Start> firstDts;
    std::int64_t previousShift;
    PartPlacement placement;
  } cases[] = {
      // A stream's segments: the sound starts 64 ms before the picture and
      // both continue the segment before exactly.
      {"segment that runs on", {StreamEnd{1960 * kMs, 2000 * kMs}, StreamEnd{1913 * kMs, 1936 * kMs}},
       {Start{3400 * kMs}, Start{3336 * kMs}}, -1400 * kMs, {-1400 * kMs, true}},
      {"runs on after a small gap", {StreamEnd{1960 * kMs, 2000 * kMs}}, {Start{2500 * kMs}}, -500 * kMs,
       {-500 * kMs, true}},
      // Parts that each start at zero.
      {"part that starts again", {StreamEnd{1880 * kMs, 1920 * kMs}, StreamEnd{1980 * kMs, 2003 * kMs}},
       {Start{-80 * kMs}, Start{-23 * kMs}}, 23 * kMs, {2026 * kMs, false}},
      // The later stream decides, so that no stream starts before its end.
      {"sound ends later", {StreamEnd{1960 * kMs, 2000 * kMs}, StreamEnd{2100 * kMs, 2123 * kMs}},
       {Start{0}, Start{0}}, 0, {2123 * kMs, false}},
      {"jump forward beyond the slack", {StreamEnd{1960 * kMs, 2000 * kMs}}, {Start{2000 * kMs + kRunOnSlack + 1}}, 0,
       {-kRunOnSlack - 1, false}},
      {"jump forward within the slack", {StreamEnd{1960 * kMs, 2000 * kMs}}, {Start{2000 * kMs + kRunOnSlack}}, 0,
       {0, true}},
      {"overlap of one packet", {StreamEnd{1960 * kMs, 2000 * kMs}}, {Start{1960 * kMs}}, 0, {40 * kMs, false}},
      {"one stream runs on, the other jumps", {StreamEnd{1960 * kMs, 2000 * kMs}, StreamEnd{1977 * kMs, 2000 * kMs}},
       {Start{2000 * kMs}, Start{0}}, 0, {2000 * kMs, false}},
      {"a stream new in this part is not compared", {StreamEnd{1960 * kMs, 2000 * kMs}, End{}},
       {Start{2000 * kMs}, Start{0}}, 0, {0, true}},
      {"nothing to compare", {End{}, End{}}, {Start{0}, Start{}}, 7 * kMs, {7 * kMs, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PartPlacement placement = PlacePart(c.ends, c.firstDts, c.previousShift);
    EXPECT_EQ(placement.shift, c.placement.shift);
    EXPECT_EQ(placement.ranOn, c.placement.ranOn);
  }
}

}  // namespace
