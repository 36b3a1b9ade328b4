/*
 * Checks each quality word's selector, and that any other text (a selector, a format id or a
 * differently cased word) comes back unchanged.
 */
#include "extractor/quality_format.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtractorFormat, MapsTheQualityWordsAndPassesTheRestOn) {
  struct Row {
    const char* name;
    const char* format;
    const char* selector;
  };
  // The "Best" row shows the words are matched case-sensitively: only lower-case "best" maps.
  const Row rows[] = {
      {"empty is best", "", "bv*+ba/b"},
      {"best", "best", "bv*+ba/b"},
      {"1080", "1080", "bv*[height<=1080]+ba/b[height<=1080]/wv*+ba/w"},
      {"720", "720", "bv*[height<=720]+ba/b[height<=720]/wv*+ba/w"},
      {"480", "480", "bv*[height<=480]+ba/b[height<=480]/wv*+ba/w"},
      {"audio", "audio", "ba/b"},
      {"a selector", "bv+ba", "bv+ba"},
      {"a format id", "137", "137"},
      {"case matters", "Best", "Best"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExtractorFormat(row.format), row.selector);
  }
}

}  // namespace
