/*
 * Checks that a note read back equals the one written, and that texts which are not such a note
 * give nothing.
 */
#include "queue/stream_record.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamRecord, ReadsBackWhatItWrote) {
  StreamRecord record;
  record.fingerprints = {"3-00aa", "2-00bb"};
  record.units = {{0, 0, 0, 100}, {0, 2, 300, 50}, {1, 1, 80, 20}};
  const std::optional<StreamRecord> read = ParseStreamRecord(StreamRecordText(record));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fingerprints, record.fingerprints);
  // Units come back in the order they were written, so index 1 is the second unit given.
  ASSERT_EQ(read->units.size(), 3u);
  EXPECT_EQ(read->units[1].track, 0u);
  EXPECT_EQ(read->units[1].unit, 2u);
  EXPECT_EQ(read->units[1].offset, 300);
  EXPECT_EQ(read->units[1].length, 50);
  EXPECT_EQ(read->units[2].track, 1u);
}

// Each case must give no record: a wrong heading, no track line, a unit naming track 1 when only
// track 0 is listed, a negative size or track, a unit line short of its four numbers, and an
// unknown line word.
TEST(StreamRecord, RefusesWhatIsNoSuchNote) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"another heading", "polvane ranges 1\n-1\n0 -1 5\n"},
      {"no track", "polvane stream pieces 1\n"},
      {"a unit of a track not listed", "polvane stream pieces 1\ntrack 1-aa\nunit 1 0 0 10\n"},
      {"a negative size", "polvane stream pieces 1\ntrack 1-aa\nunit 0 0 0 -10\n"},
      {"a negative track", "polvane stream pieces 1\ntrack 1-aa\nunit -1 0 0 10\n"},
      {"cut off", "polvane stream pieces 1\ntrack 1-aa\nunit 0 0 0\n"},
      {"a word it does not know", "polvane stream pieces 1\ntrack 1-aa\nrange 0 0 0 10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ParseStreamRecord(c.text).has_value());
  }
}

}  // namespace
