/*
 * Compares each formatter's output with its expected text, one named row per case, so a failure
 * names its row.
 */
#include "queue/progress_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressText, ReadsAsPeopleWriteIt) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // 3 << 20 is exactly 3 MiB; 1.25 GiB prints as "1.2" under "%.1f", and 7.4 seconds rounds to
  // "0:07".
  const std::vector<Row> rows = {
      {"no bytes", SizeText(0), "0 B"},
      {"bytes", SizeText(512), "512 B"},
      {"kibibytes", SizeText(1536), "1.5 KiB"},
      {"mebibytes", SizeText(3 << 20), "3.0 MiB"},
      {"gibibytes", SizeText(1.25 * (1 << 30)), "1.2 GiB"},
      {"unknown size", SizeText(-1), "?"},
      {"seconds", DurationText(7.4), "0:07"},
      {"minutes", DurationText(754), "12:34"},
      {"hours", DurationText(3723), "1:02:03"},
      {"unknown time", DurationText(-1), "?"},
      {"speed", SpeedText(3 << 20), "3.0 MiB/s"},
      {"standing still", SpeedText(0), "0 B/s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.text, row.expected);
  }
}

}  // namespace
