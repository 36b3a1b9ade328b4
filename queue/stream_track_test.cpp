/*
 * Tests TrackFile, which writes a track's units into one part file in unit order, and
 * StreamCount's size estimate. A unit whose place is known is written to disk as it arrives. Bytes
 * of units whose place waits on an earlier unit's size are held in memory until that size is
 * known. A repeated init section is written from the first copy rather than fetched. When an
 * existing part file is reopened, the units a note lists are taken up only when they fit the file.
 * Each test works in a fresh temporary folder on the system disk.
 */
#include "queue/stream_track.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "testing/test_folder.h"

namespace {

class TrackFileTest : public ::testing::Test {
 protected:
  // If the folder were not created, folder_ would be just "/" and every file would land there.
  void SetUp() override { ASSERT_FALSE(temporary_.path().empty()); }

  // Reads the whole part file back as text, so tests can compare written bytes as strings.
  std::string Content() const {
    const Bytes bytes = ReadWholeFile(folder_ + "v.mp4.part");
    return std::string(bytes.begin(), bytes.end());
  }

  // Media units of unknown size, or of a known range when `length` is set.
  static StreamUnit Media(const std::string& address, std::int64_t length = -1) {
    StreamUnit unit;
    unit.address = address;
    if (length >= 0) unit.range = ByteRange{0, static_cast<std::uint64_t>(length)};
    return unit;
  }

  // The members are initialised in declaration order, so folder_ is built from temporary_ only
  // because temporary_ is declared first.
  QueueDisk& disk_ = SystemQueueDisk();
  TestFolder temporary_{"track"};
  const Path folder_ = temporary_.path() + "/";
};

TEST_F(TrackFileTest, BytesGoInUnitOrderWhateverOrderTheyArriveIn) {
  // Only unit c has a known size, so at open only unit 0 has a place (offset 0). Units 1 and 2
  // wait for the sizes of the units before them.
  TrackFile track({Media("a"), Media("b"), Media("c", 3)}, folder_ + "v.mp4.part");
  ASSERT_EQ(track.Open(disk_, disk_.OpenPart(folder_ + "v.mp4.part", true), {}), 0);
  EXPECT_TRUE(track.Placed(0));
  EXPECT_FALSE(track.Placed(1));
  // The last unit and the second arrive first; the second waits in memory.
  ASSERT_EQ(track.Put(disk_, 1, "bb"), 0);
  ASSERT_EQ(track.Put(disk_, 2, "ccc"), 0);
  ASSERT_EQ(track.Complete(disk_, 1), 0);
  ASSERT_EQ(track.Complete(disk_, 2), 0);
  // 5 = "bb" (2) + "ccc" (3): neither unit can be placed while unit 0's size is unknown.
  EXPECT_EQ(track.Held(), 5);
  EXPECT_FALSE(track.Complete());
  ASSERT_EQ(track.Put(disk_, 0, "aaaa"), 0);
  EXPECT_EQ(Content(), "aaaa") << "the first unit is written as it arrives";
  // Completing unit 0 fixes its size at 4, which places unit 1 at 4 and unit 2 at 6, so the held
  // bytes go to the file.
  ASSERT_EQ(track.Complete(disk_, 0), 0);
  EXPECT_EQ(track.Held(), 0);
  EXPECT_TRUE(track.Complete());
  track.Close(disk_);
  EXPECT_EQ(Content(), "aaaabbccc");
  // No unit sets startsStretch, but the first unit still opens a stretch, so there is one stretch
  // over all 9 bytes.
  EXPECT_EQ(track.Stretches(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 9}}));
}

TEST_F(TrackFileTest, ARepeatedInitSectionIsWrittenFromTheFirstNotFetched) {
  StreamUnit init = Media("i.mp4");
  init.init = true;
  init.startsStretch = true;
  StreamUnit again = init;
  // The copy points at unit 0, so its bytes come from unit 0 and it is never fetched.
  again.copyOf = 0;
  TrackFile track({init, Media("1.m4s"), again, Media("2.m4s")}, folder_ + "v.mp4.part");
  ASSERT_EQ(track.Open(disk_, disk_.OpenPart(folder_ + "v.mp4.part", true), {}), 0);
  ASSERT_EQ(track.Put(disk_, 1, "11"), 0);
  ASSERT_EQ(track.Complete(disk_, 1), 0);
  ASSERT_EQ(track.Put(disk_, 3, "22"), 0);
  ASSERT_EQ(track.Complete(disk_, 3), 0);
  ASSERT_EQ(track.Put(disk_, 0, "II"), 0);
  ASSERT_EQ(track.Complete(disk_, 0), 0);
  // Unit 2 is done without a Put of its own: completing unit 0 also completes its copy.
  EXPECT_TRUE(track.state(2).done);
  EXPECT_TRUE(track.Complete());
  track.Close(disk_);
  EXPECT_EQ(Content(), "II11II22");
  // Units 0 and 2 each start a stretch: "II11" is 0..4 and "II22" is 4..8.
  EXPECT_EQ(track.Stretches(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 4}, {4, 8}}));
  StreamCount count;
  track.Count(count);
  EXPECT_EQ(count.piecesTotal, 3) << "the copy is not fetched";
  EXPECT_EQ(count.piecesDone, 3);
}

TEST_F(TrackFileTest, TakesUpTheUnitsANoteSaysArrivedWhenTheyFit) {
  const std::vector<StreamUnit> units = {Media("a"), Media("b"), Media("c")};
  {
    TrackFile first(units, folder_ + "v.mp4.part");
    ASSERT_EQ(first.Open(disk_, disk_.OpenPart(folder_ + "v.mp4.part", true), {}), 0);
    ASSERT_EQ(first.Put(disk_, 0, "aaa"), 0);
    ASSERT_EQ(first.Complete(disk_, 0), 0);
    // Unit 1 never arrives, so unit 2 has no place and stays in memory.
    ASSERT_EQ(first.Put(disk_, 2, "cc"), 0);
    ASSERT_EQ(first.Complete(disk_, 2), 0);
    first.Close(disk_);
    std::vector<NotedUnit> noted;
    first.Note(0, noted);
    ASSERT_EQ(noted.size(), 1u) << "the unit held in memory is not noted";
    EXPECT_EQ(noted[0].unit, 0u);
    EXPECT_EQ(noted[0].length, 3);
  }
  const struct {
    const char* name;
    std::vector<NotedUnit> noted;
    bool taken;  // the first unit counts as arrived
  } rows[] = {
      {"noted and fits", {{0, 0, 0, 3}}, true},
      {"noted beyond the file's end", {{0, 0, 0, 30}}, false},
      {"noted at another place", {{0, 0, 1, 3}}, false},
      {"noted past the largest offset", {{0, 0, INT64_MAX, INT64_MAX}}, false},
      {"a second unit whose length would overflow the places", {{0, 0, 0, 3}, {0, 1, 3, INT64_MAX}}, false},
      {"nothing noted", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the same three-byte part file "aaa", reopened rather than created.
    ASSERT_TRUE(WriteWholeFile(folder_ + "v.mp4.part", Bytes{'a', 'a', 'a'}));
    TrackFile track(units, folder_ + "v.mp4.part");
    ASSERT_EQ(track.Open(disk_, disk_.OpenPart(folder_ + "v.mp4.part", false), row.noted), 0);
    EXPECT_EQ(track.state(0).done, row.taken);
    EXPECT_EQ(track.Done(), row.taken ? 1u : 0u);
    track.Close(disk_);
    // A part file that is not taken up reads back empty after Close.
    EXPECT_EQ(Content(), row.taken ? "aaa" : "") << "a part file not taken up starts empty";
  }
}

// Size is known bytes plus bytes done plus, for each unknown unit, the mean size of the pieces
// done. With nothing done and units unknown, it is -1.
TEST(StreamCount, SizeFromKnownRangesAndTheMeanOfWhatArrived) {
  StreamCount count;
  count.knownBytes = 100;
  EXPECT_EQ(count.Size(), 100);
  count.unknownUnits = 2;
  EXPECT_EQ(count.Size(), -1) << "nothing arrived to take a mean from";
  count.piecesDone = 2;
  count.doneBytes = 60;
  EXPECT_EQ(count.Size(), 60 + 100 + 2 * 30);
}

}  // namespace
