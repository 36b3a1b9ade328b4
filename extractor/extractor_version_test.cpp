/*
 * Table-driven checks of version parsing, ordering and outdated detection. Each row runs under
 * SCOPED_TRACE so a failure names its case. The ordering cases are checked in both argument
 * orders, and the age cases are built around the day number of 2023.03.04 so the 60-day boundary
 * can be placed exactly.
 */
#include "extractor/extractor_version.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtractorVersion, ReadsOnlyDotSeparatedNumbers) {
  struct Case {
    const char* name;
    std::string text;
    // An empty expected cleaned version also means VersionNumbers must return nothing for that
    // row.
    std::string clean;  // empty: not a version
  };
  const Case cases[] = {
      {"dated release", "2023.03.04", "2023.03.04"},
      {"nightly", "2025.01.15.232718", "2025.01.15.232718"},
      {"line break after", "2024.12.13\n", "2024.12.13"},
      {"blanks and carriage return", "  2024.12.13 \r\n", "2024.12.13"},
      {"only the first line", "2024.12.13\nsomething else\n", "2024.12.13"},
      {"one number", "7", "7"},
      {"empty", "", ""},
      {"empty group", "2024..13", ""},
      {"trailing dot", "2024.12.", ""},
      {"letters", "2024.12.13-dev", ""},
      {"an error instead", "/usr/bin/env: 'python3': No such file or directory", ""},
      {"a number too long", "1234567890.1", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CleanVersion(row.text), row.clean);
    EXPECT_EQ(VersionNumbers(row.text).has_value(), !row.clean.empty());
  }
}

TEST(ExtractorVersion, ComparesNumberByNumber) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    int order;  // -1: a older, 0: same, 1: a newer
  };
  const Case cases[] = {
      {"same", "2023.03.04", "2023.03.04", 0},
      {"later year", "2024.01.01", "2023.12.31", 1},
      {"numbers, not text", "2023.10.07", "2023.9.30", 1},
      {"leading zeros do not count", "2023.03.04", "2023.3.4", 0},
      {"nightly after its release", "2025.01.15.232718", "2025.01.15", 1},
      {"older", "2023.03.04", "2025.01.15", -1},
      {"not a version is older", "garbage", "2023.03.04", -1},
      {"a version is newer than nothing", "2023.03.04", "", 1},
      {"two non-versions are equal", "", "x", 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const int order = CompareVersions(row.a, row.b);
    // Only the sign of CompareVersions is specified, so it is reduced to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((order > 0) - (order < 0), row.order);
    const int reverse = CompareVersions(row.b, row.a);
    // Swapping the arguments must flip the sign, so every row also checks the reverse order.
    EXPECT_EQ((reverse > 0) - (reverse < 0), -row.order);
  }
}

TEST(ExtractorVersion, IsOutdatedSixtyDaysAfterItsReleaseDay) {
  const std::int64_t released = *ReleaseDay("2023.03.04");
  // Fixes the epoch: 1970-01-01 is day 0 and the next day is day 1.
  EXPECT_EQ(*ReleaseDay("1970.01.01"), 0);
  EXPECT_EQ(*ReleaseDay("1970.01.02"), 1);
  // Only the first three groups form the date, so a nightly's fourth group does not change it.
  EXPECT_EQ(*ReleaseDay("2023.03.04.123456"), released);
  struct Case {
    const char* name;
    std::string version;
    std::int64_t today;
    bool outdated;
  };
  const Case cases[] = {
      {"the same day", "2023.03.04", released, false},
      {"sixty days on", "2023.03.04", released + 60, false},
      {"sixty-one days on", "2023.03.04", released + 61, true},
      {"years on", "2023.03.04", released + 1000, true},
      {"no date in it", "7", released + 1000, false},
      {"not a date", "2023.13.40", released + 1000, false},
      {"February 30th", "2023.02.30", released + 1000, false},
      {"not a version", "unknown", released + 1000, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VersionOutdated(row.version, row.today), row.outdated);
  }
  // Depends on the real clock, which must be past 2023-03-04.
  EXPECT_GT(Today(), released);
}

}  // namespace
