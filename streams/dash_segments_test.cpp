/*
 * Checks AppendDashPieces by rendering each piece as a line of text and comparing whole lists per
 * case. One table expands every addressing mode, including timelines with repeats and jumps, a
 * period cut short and an unknown period. A second table feeds counts far over the limit and
 * expects a refusal, with the output left empty and the kTooLarge status and message set.
 */
#include "streams/dash_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An initialization piece gets an "init " prefix. A ranged piece adds "offset+length", and a media
// piece adds the first four characters of std::to_string of its seconds, so 12.5 prints as "12.5"
// and 2.5 as "2.50".
std::vector<std::string> Describe(const std::vector<StreamPiece>& pieces) {
  std::vector<std::string> lines;
  for (const StreamPiece& piece : pieces) {
    std::string line = piece.kind == PieceKind::kInit ? "init " : "";
    line += piece.address;
    if (piece.range) {
      line += ' ';
      line += std::to_string(piece.range->offset);
      line += '+';
      line += std::to_string(piece.range->length);
    }
    if (piece.kind == PieceKind::kMedia) {
      line += ' ';
      line += std::to_string(piece.seconds).substr(0, 4);
    }
    lines.push_back(line);
  }
  return lines;
}

// A templated representation "v" of 1000 bit/s under http://h/d/, its
// template set by `set`.
template <typename Set>
DashRepresentation Templated(Set set) {
  // `set` runs after these defaults, so each case can override any of them.
  DashRepresentation representation;
  representation.id = "v";
  representation.bandwidth = 1000;
  representation.segments.addressing = DashAddressing::kTemplate;
  representation.segments.base = "http://h/d/";
  set(representation.segments);
  return representation;
}

TEST(AppendDashPieces, ExpandsEachAddressing) {
  struct Row {
    const char* name;
    DashRepresentation representation;
    std::optional<double> period;
    std::vector<std::string> pieces;
  };
  DashRepresentation single;
  single.segments.base = "http://h/d/video.mp4";
  DashRepresentation listed;
  listed.segments.addressing = DashAddressing::kList;
  // Duration 5 at timescale 2 gives the 2.50 seconds expected for both listed segments.
  listed.segments.timescale = 2;
  listed.segments.duration = 5;
  listed.segments.init = DashUrl{"http://h/d/a.mp4", ByteRange{0, 10}};
  listed.segments.list = {DashUrl{"http://h/d/a.mp4", ByteRange{10, 5}}, DashUrl{"http://h/d/b.m4s", std::nullopt}};
  const Row rows[] = {
      {"a single file", single, 12.5, {"http://h/d/video.mp4 12.5"}},
      {"a segment list",
       listed,
       5,
       {"init http://h/d/a.mp4 0+10", "http://h/d/a.mp4 10+5 2.50", "http://h/d/b.m4s 2.50"}},
      {"numbers filling the period, the last one cut short",
       Templated([](DashSegments& s) {
         // A 10 s period at timescale 10 is 100 units, and 100 / 40 = 2.5 rounds up to three
         // segments numbered 3 to 5. The last is still reported as 4 seconds.
         s.media = "$RepresentationID$-$Number$.m4s";
         s.initialization = "$Bandwidth$.mp4";
         s.startNumber = 3;
         s.timescale = 10;
         s.duration = 40;
       }),
       10,
       {"init http://h/d/1000.mp4", "http://h/d/v-3.m4s 4.00", "http://h/d/v-4.m4s 4.00", "http://h/d/v-5.m4s 4.00"}},
      {"numbers that fill the period exactly",
       Templated([](DashSegments& s) {
         s.media = "$Number$.m4s";
         s.timescale = 1000;
         // 12 s at timescale 1000 over 4000 units is exactly 3, so no extra segment appears.
         s.duration = 4000;
       }),
       12,
       {"http://h/d/1.m4s 4.00", "http://h/d/2.m4s 4.00", "http://h/d/3.m4s 4.00"}},
      {"up to endNumber",
       Templated([](DashSegments& s) {
         s.media = "$Number$.m4s";
         s.startNumber = 0;
         // With no period, startNumber 0 to endNumber 1 alone gives two segments.
         s.endNumber = 1;
         s.duration = 2;
       }),
       std::nullopt,
       {"http://h/d/0.m4s 2.00", "http://h/d/1.m4s 2.00"}},
      {"a timeline with repeats and a jump",
       Templated([](DashSegments& s) {
         s.media = "$Time$.m4s";
         s.timescale = 100;
         // Repeat 1 yields times 0 and 200. The untimed second entry continues at 400, and the
         // third jumps to 1000, where 50 units at timescale 100 is 0.50 seconds.
         s.timeline = {{0, 200, 1}, {std::nullopt, 100, 0}, {1000, 50, 0}};
       }),
       std::nullopt,
       {"http://h/d/0.m4s 2.00", "http://h/d/200.m4s 2.00", "http://h/d/400.m4s 1.00", "http://h/d/1000.m4s 0.50"}},
      {"a timeline repeating to the next entry",
       Templated([](DashSegments& s) {
         s.media = "$Number$-$Time$.m4s";
         s.startNumber = 5;
         // The -1 repeat stops at the next entry's time 6, giving segments 5 to 7 at times 0, 2
         // and 4, then segment 8 at 6.
         s.timeline = {{0, 2, -1}, {6, 1, 0}};
       }),
       std::nullopt,
       {"http://h/d/5-0.m4s 2.00", "http://h/d/6-2.m4s 2.00", "http://h/d/7-4.m4s 2.00", "http://h/d/8-6.m4s 1.00"}},
      {"a timeline repeating to the period's end",
       Templated([](DashSegments& s) {
         s.media = "$Time$.m4s";
         s.presentationTimeOffset = 10;
         // The end is presentationTimeOffset 10 plus the period, so repeating from 10 in steps of
         // 4 yields 10, 14 and 18.
         s.timeline = {{10, 4, -1}};
       }),
       10.0,
       {"http://h/d/10.m4s 4.00", "http://h/d/14.m4s 4.00", "http://h/d/18.m4s 4.00"}},
      {"no duration: one segment",
       Templated([](DashSegments& s) { s.media = "all.mp4"; }),
       7.0,
       {"http://h/d/all.mp4 7.00"}},
      {"an unknown period without timeline: nothing",
       Templated([](DashSegments& s) {
         s.media = "$Number$.m4s";
         // No endNumber and no period give a count of 0, and no initialization template is set, so
         // nothing is appended.
         s.duration = 2;
       }),
       std::nullopt,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<StreamPiece> pieces;
    DashPieceBudget budget;
    // budget.detail is printed on failure to show why the append was refused.
    ASSERT_TRUE(AppendDashPieces(row.representation, row.period, pieces, budget)) << budget.detail;
    EXPECT_EQ(Describe(pieces), row.pieces);
  }
}

TEST(AppendDashPieces, RefusesMorePiecesThanTheLimit) {
  struct Row {
    const char* name;
    DashRepresentation representation;
    std::optional<double> period;
  };
  const Row rows[] = {
      {"a huge repeat", Templated([](DashSegments& s) {
         s.media = "$Number$";
         // A repeat of 4000000000 means 4000000001 segments, which the test expects to exceed
         // kMaxStreamPieces.
         s.timeline = {{0, 1, 4000000000}};
       }),
       std::nullopt},
      {"a huge end number", Templated([](DashSegments& s) {
         s.media = "$Number$";
         s.endNumber = 1u << 30;
         s.duration = 1;
       }),
       std::nullopt},
      {"a tiny duration in a long period", Templated([](DashSegments& s) {
         s.media = "$Number$";
         s.timescale = 1000;
         // A 1e6 s period at 1000 units per second over a 1-unit duration is 1e9 segments;
         // SegmentsIn pins that to one over the limit.
         s.duration = 1;
       }),
       1e6},
      {"repeating to a far end", Templated([](DashSegments& s) {
         s.media = "$Number$";
         // The -1 repeat from 0 with duration 1 runs to the next entry at 2^31, so 2^31 segments.
         s.timeline = {{0, 1, -1}, {1u << 31, 1, 0}};
       }),
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<StreamPiece> pieces;
    DashPieceBudget budget;
    EXPECT_FALSE(AppendDashPieces(row.representation, row.period, pieces, budget));
    // A refusal must leave the output untouched, not partly filled.
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(budget.status, StreamStatus::kTooLarge);
    EXPECT_EQ(budget.detail, "it lists too many segments");
  }
}

}  // namespace
