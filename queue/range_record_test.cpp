/*
 * Round-trip and refusal tests for the range note. Record builds a note with a fixed address and
 * validators around the given total and ranges; each Row pairs a note text and part-file size with
 * whether ParseRangeRecord must accept it.
 */
#include "queue/range_record.h"

#include <gtest/gtest.h>

namespace {

RangeRecord Record(std::int64_t total, std::vector<NotedRange> ranges) {
  return RangeRecord{"http://h/v.mp4?sig=1", total, "\"abc\"", "Wed, 21 Oct 2015 07:28:00 GMT", std::move(ranges)};
}

TEST(RangeRecord, ReadsBackWhatItWrote) {
  const RangeRecord record = Record(300, {{0, 99, 50}, {100, 199, 0}, {200, 299, 100}});
  const std::string text = RangeRecordText(record);
  // rfind from position 0 can only match at 0, so this checks that the text begins with exactly
  // these lines.
  EXPECT_EQ(text.rfind("polvane ranges 2\naddress http://h/v.mp4?sig=1\ntotal 300\netag \"abc\"\n"
                       "modified Wed, 21 Oct 2015 07:28:00 GMT\nrange 0 99 50\nrange 100 199 0\nrange 200 299 100\nsum ",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.size() % kRecordReserve, 0u);
  const std::optional<RangeRecord> read = ParseRangeRecord(text, 300);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, record);
  // Rewritten in place over a longer note, blanks fill the rest.
  EXPECT_TRUE(ParseRangeRecord(text + std::string(kRecordReserve, ' '), 300));
}

TEST(RangeRecord, RefusesWhatDoesNotDescribeThePartFile) {
  struct Row {
    const char* name;
    std::string text;
    std::int64_t partSize;
    bool accepted;
  };
  const std::string whole = RangeRecordText(Record(300, {{0, 99, 50}, {100, 299, 10}}));
  std::string torn = whole;
  // Offset 12 is the last digit of "50", making it 59; that range is still sound, so only the sum
  // refuses it.
  torn[torn.find("range 0 99 50") + 12] = '9';
  std::string trailing = whole;
  // The last byte is padding; an 'x' there fails the only-blanks check after the sum.
  trailing[trailing.size() - 1] = 'x';
  // "Ten bytes of a million" fails because one range of 0-9 does not reach the total, and "the
  // earlier form" fails on its heading line.
  const std::vector<Row> rows = {
      {"size unknown", RangeRecordText(Record(-1, {{0, -1, 70}})), 70, true},
      {"a range that got nothing lies beyond the part file",
       RangeRecordText(Record(300, {{0, 99, 50}, {100, 299, 0}})), 50, true},
      {"ranges in any order", RangeRecordText(Record(300, {{100, 299, 0}, {0, 99, 50}})), 50, true},
      {"no validators", RangeRecordText(RangeRecord{"http://h/x", 10, "", "", {{0, 9, 5}}}), 5, true},
      {"more than the range holds", RangeRecordText(Record(300, {{0, 99, 150}, {100, 299, 0}})), 300, false},
      {"beyond the part file", RangeRecordText(Record(300, {{0, 99, 50}, {100, 299, 10}})), 100, false},
      {"beyond the total", RangeRecordText(Record(300, {{0, 399, 10}})), 300, false},
      {"negative", RangeRecordText(Record(300, {{-5, 99, 1}, {100, 299, 0}})), 300, false},
      {"no range", RangeRecordText(Record(300, {})), 300, false},
      {"ten bytes of a million", RangeRecordText(Record(1000000, {{0, 9, 10}})), 1000000, false},
      {"a gap", RangeRecordText(Record(300, {{0, 99, 50}, {150, 299, 0}})), 300, false},
      {"an overlap", RangeRecordText(Record(300, {{0, 199, 50}, {100, 299, 0}})), 300, false},
      {"not from the first byte", RangeRecordText(Record(300, {{1, 299, 5}})), 300, false},
      {"size unknown in two ranges", RangeRecordText(Record(-1, {{0, -1, 70}, {70, -1, 0}})), 70, false},
      {"torn", torn, 300, false},
      {"trailing words", trailing, 300, false},
      {"the earlier form", "polvane ranges 1\n300\n0 299 50\n", 300, false},
      {"another heading", "ranges\n300\n0 99 50\n", 300, false},
      {"empty", "", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseRangeRecord(row.text, row.partSize).has_value(), row.accepted);
  }
}

}  // namespace
