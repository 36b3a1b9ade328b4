#include "queue/range_record.h"

#include <gtest/gtest.h>

namespace {

TEST(RangeRecord, ReadsBackWhatItWrote) {
  const RangeRecord record{300, {{0, 99, 50}, {100, 199, 0}, {200, 299, 100}}};
  const std::string text = RangeRecordText(record);
  EXPECT_EQ(text, "polvane ranges 1\n300\n0 99 50\n100 199 0\n200 299 100\n");
  const std::optional<RangeRecord> read = ParseRangeRecord(text, 300);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->total, 300);
  ASSERT_EQ(read->ranges.size(), 3u);
  EXPECT_EQ(read->ranges[2].start, 200);
  EXPECT_EQ(read->ranges[2].end, 299);
  EXPECT_EQ(read->ranges[2].got, 100);
}

TEST(RangeRecord, RefusesWhatDoesNotFitThePartFile) {
  struct Row {
    const char* name;
    std::string text;
    std::int64_t partSize;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"size unknown", "polvane ranges 1\n-1\n0 -1 70\n", 70, true},
      {"a range that got nothing lies beyond the part file", "polvane ranges 1\n300\n0 99 50\n200 299 0\n", 50, true},
      {"more than the range holds", "polvane ranges 1\n300\n0 99 150\n", 300, false},
      {"beyond the part file", "polvane ranges 1\n300\n0 99 50\n200 299 10\n", 100, false},
      {"beyond the total", "polvane ranges 1\n300\n0 399 10\n", 300, false},
      {"negative", "polvane ranges 1\n300\n-5 99 1\n", 300, false},
      {"no range", "polvane ranges 1\n300\n", 300, false},
      {"trailing words", "polvane ranges 1\n300\n0 99 50\nrest\n", 300, false},
      {"another heading", "ranges\n300\n0 99 50\n", 300, false},
      {"empty", "", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseRangeRecord(row.text, row.partSize).has_value(), row.accepted);
  }
}

}  // namespace
