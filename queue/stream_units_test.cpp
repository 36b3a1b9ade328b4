/*
 * Tests the unit plan of a track: how UnitsOfTrack cuts pieces, marks stretches and points
 * repeated init sections at the first copy. It also covers KnownLength, UnitPlaces offsets,
 * StretchesOf, fingerprints, and the bound on huge claimed ranges. Helpers build pieces tersely,
 * and Describe renders each unit as a short string, so a whole unit list is compared in one
 * expectation.
 */
#include "queue/stream_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `jump` marks the piece as following a discontinuity.
StreamPiece Media(const std::string& address, std::optional<ByteRange> range = std::nullopt, bool jump = false) {
  StreamPiece piece;
  piece.address = address;
  piece.range = range;
  piece.discontinuity = jump;
  return piece;
}

StreamPiece Init(const std::string& address, std::optional<ByteRange> range = std::nullopt) {
  StreamPiece piece = Media(address, range);
  piece.kind = PieceKind::kInit;
  return piece;
}

// Sets only the method and key address; the IV keeps whatever the piece already had.
StreamPiece Encrypted(StreamPiece piece) {
  piece.key.method = KeyMethod::kAes128;
  piece.key.address = "http://h/key";
  return piece;
}

// A unit as "ADDRESS[OFFSET+LENGTH]" with "*" when it starts a stretch,
// "=N" when it copies unit N and "i" for an init section.
std::string Describe(const StreamUnit& unit) {
  std::string text = unit.address;
  if (unit.range) text += "[" + std::to_string(unit.range->offset) + "+" + std::to_string(unit.range->length) + "]";
  if (unit.init) text += " i";
  if (unit.startsStretch) text += " *";
  if (unit.copyOf >= 0) text += " =" + std::to_string(unit.copyOf);
  return text;
}

// Among the cases: TS segments have no init section, so a discontinuous segment starts its own
// stretch. An init section directly before a discontinuity gets no extra copy.
TEST(UnitsOfTrack, OneUnitAPieceInitSectionsOnceLargeRangesCut) {
  const struct {
    const char* name;
    std::vector<StreamPiece> pieces;
    std::vector<std::string> units;
  } cases[] = {
      {"MPEG-TS segments", {Media("a.ts"), Media("b.ts"), Media("c.ts")}, {"a.ts *", "b.ts", "c.ts"}},
      {"fMP4 after its init section", {Init("i.mp4"), Media("1.m4s"), Media("2.m4s")},
       {"i.mp4 i *", "1.m4s", "2.m4s"}},
      {"advertisement before the programme", {Media("ad.ts"), Media("p1.ts", std::nullopt, true), Media("p2.ts")},
       {"ad.ts *", "p1.ts *", "p2.ts"}},
      {"fMP4 discontinuity under the same init section",
       {Init("i.mp4"), Media("1.m4s"), Media("2.m4s", std::nullopt, true)},
       {"i.mp4 i *", "1.m4s", "i.mp4 i * =0", "2.m4s"}},
      {"a new init section at the discontinuity",
       {Init("ad.mp4"), Media("ad.m4s"), Init("i.mp4"), Media("1.m4s", std::nullopt, true)},
       {"ad.mp4 i *", "ad.m4s", "i.mp4 i *", "1.m4s"}},
      {"the same init section again", {Init("i.mp4"), Media("1.m4s"), Init("i.mp4"), Media("2.m4s")},
       {"i.mp4 i *", "1.m4s", "i.mp4 i * =0", "2.m4s"}},
      {"byte ranges of one file",
       {Init("v.mp4", ByteRange{0, 700}), Media("v.mp4", ByteRange{700, 5000}), Media("v.mp4", ByteRange{5700, 3000})},
       {"v.mp4[0+700] i *", "v.mp4[700+4000]", "v.mp4[4700+1000]", "v.mp4[5700+3000]"}},
      {"an encrypted range is not cut", {Encrypted(Media("v.ts", ByteRange{0, 9000}))}, {"v.ts[0+9000] *"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamTrack track;
    track.pieces = c.pieces;
    std::vector<std::string> units;
    // A largest unit of 4000 cuts the 5000-byte range into 4000 + 1000, while the 700- and
    // 3000-byte ranges stay whole.
    for (const StreamUnit& unit : UnitsOfTrack(track, 4000)) units.push_back(Describe(unit));
    EXPECT_EQ(units, c.units);
  }
}

TEST(StreamUnit, KnownLengthOnlyOfARangeStoredAsItIs) {
  StreamUnit unit;
  EXPECT_EQ(unit.KnownLength(), -1);
  unit.range = ByteRange{10, 20};
  // The length is the range's length, whatever its offset.
  EXPECT_EQ(unit.KnownLength(), 20);
  unit.key.method = KeyMethod::kAes128;
  EXPECT_EQ(unit.KnownLength(), -1);
}

std::vector<std::int64_t> Offsets(const UnitPlaces& places, std::size_t count) {
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; i < count; ++i) offsets.push_back(places.Offset(i));
  return offsets;
}

TEST(UnitPlaces, AUnitsPlaceIsKnownOnceTheSizesBeforeItAre) {
  using Offsets_ = std::vector<std::int64_t>;
  EXPECT_EQ(Offsets(UnitPlaces({}), 0), Offsets_{});
  EXPECT_EQ(Offsets(UnitPlaces({10, 20, 30}), 3), (Offsets_{0, 10, 30}));
  // The first unit is placed at 0 although its own size is unknown; the second is not.
  EXPECT_EQ(Offsets(UnitPlaces({-1, 5}), 2), (Offsets_{0, -1}));

  UnitPlaces places({10, -1, -1, 5, -1});
  EXPECT_EQ(Offsets(places, 5), (Offsets_{0, 10, -1, -1, -1}));
  // A later size alone places nothing new.
  EXPECT_EQ(places.SetLength(2, 30), (std::pair<std::size_t, std::size_t>{2, 2}));
  EXPECT_EQ(Offsets(places, 5), (Offsets_{0, 10, -1, -1, -1}));
  // The missing one places every unit up to the next unknown size.
  EXPECT_EQ(places.SetLength(1, 20), (std::pair<std::size_t, std::size_t>{2, 5}));
  // 30 = 10 + 20, 60 = 30 + 30, 65 = 60 + 5.
  EXPECT_EQ(Offsets(places, 5), (Offsets_{0, 10, 30, 60, 65}));
  EXPECT_EQ(places.Length(3), 5);
  // Unit 4's place is known (65) even though its size is not.
  EXPECT_EQ(places.Length(4), -1);
}

TEST(StretchesOf, FromEachUnitThatStartsOneToTheNext) {
  StreamTrack track;
  track.pieces = {Media("ad.ts"), Media("ad2.ts"), Media("p1.ts", std::nullopt, true), Media("p2.ts")};
  // No piece has a range, so there is one unit per piece; units 0 (first) and 2 (discontinuity)
  // start stretches.
  const std::vector<StreamUnit> units = UnitsOfTrack(track);
  using Stretches = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // The ads make 0..30, and p1 plus p2 make 30..100.
  EXPECT_EQ(StretchesOf(units, {10, 20, 30, 40}), (Stretches{{0, 30}, {30, 100}}));
  // A zero-length p1 still opens the second stretch at 30, which p2 then fills to 70.
  EXPECT_EQ(StretchesOf(units, {10, 20, 0, 40}), (Stretches{{0, 30}, {30, 70}}));
  EXPECT_EQ(StretchesOf({}, {}), Stretches{});
}

TEST(UnitsFingerprint, ChangesWithWhatIsFetched) {
  StreamTrack track;
  track.pieces = {Media("a.ts"), Media("b.ts")};
  const std::string first = UnitsFingerprint(UnitsOfTrack(track));
  // The same units always give the same fingerprint.
  EXPECT_EQ(UnitsFingerprint(UnitsOfTrack(track)), first);
  track.pieces[1].address = "c.ts";
  EXPECT_NE(UnitsFingerprint(UnitsOfTrack(track)), first);
  track.pieces[1] = Encrypted(track.pieces[1]);
  const std::string encrypted = UnitsFingerprint(UnitsOfTrack(track));
  // Changing only one IV byte must change the fingerprint.
  track.pieces[1].key.iv[15] = 1;
  EXPECT_NE(UnitsFingerprint(UnitsOfTrack(track)), encrypted);
}

// A range that claims an absurd size (a playlist's 2^62 bytes, or a size
// probe's) is cut into a bounded number of stretches that still cover it.
TEST(UnitsOfTrack, CutsAHugeClaimedRangeIntoFewStretches) {
  const struct {
    const char* name;
    std::vector<StreamPiece> pieces;
  } cases[] = {
      {"one piece of 2^62 bytes", {Media("big.mp4", ByteRange{0, std::uint64_t{1} << 62})}},
      {"the largest range that fits", {Media("big.mp4", ByteRange{1, 9223372036854775806u})}},
      {"three pieces of 2^60 bytes",
       {Media("a.ts", ByteRange{0, std::uint64_t{1} << 60}), Media("a.ts", ByteRange{std::uint64_t{1} << 60, 1000}),
        Media("b.ts", ByteRange{5, std::uint64_t{1} << 60})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamTrack track;
    track.pieces = c.pieces;
    const std::vector<StreamUnit> units = UnitsOfTrack(track);
    // 256 matches the per-unit memory estimate. The count stays within twice the memory bound
    // instead of growing with the claimed size.
    EXPECT_LE(units.size() * 256, kMostStreamUnitBytes * 2);
    std::uint64_t covered = 0;
    std::uint64_t claimed = 0;
    for (const StreamPiece& piece : c.pieces) claimed += piece.range->length;
    for (const StreamUnit& unit : units) {
      ASSERT_TRUE(unit.range);
      EXPECT_TRUE(RangeFits(*unit.range));
      // Every stretch fits, so each has a known length equal to its range.
      EXPECT_EQ(unit.KnownLength(), static_cast<std::int64_t>(unit.range->length));
      covered += unit.range->length;
    }
    // The stretches add up to exactly the bytes claimed by the pieces.
    EXPECT_EQ(covered, claimed);
  }
}

// A range that does not fit a file (from no plan the readers make) has no
// known length: its unit is never placed by it.
TEST(StreamUnit, KnowsNoLengthOfARangeThatDoesNotFit) {
  StreamUnit unit;
  unit.range = ByteRange{std::uint64_t{1} << 63, 100};
  EXPECT_EQ(unit.KnownLength(), -1);
  // A zero-length range also counts as having no known length.
  unit.range = ByteRange{0, 0};
  EXPECT_EQ(unit.KnownLength(), -1);
}

}  // namespace
