/*
 * Table-driven checks of the duration reader and the template filler, with each case named through
 * SCOPED_TRACE so a failure points at its row. One set of values fills every identifier, and the
 * rows cover padding, escapes and the patterns left untouched.
 */
#include "streams/dash_template.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadDashDuration, ReadsTheDurationsManifestsUse) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<double> seconds;
  };
  // "P1DT1S" is 86400 + 1. "P1M" is refused because before T no M unit is accepted.
  const Row rows[] = {
      {"seconds", "PT12S", 12},
      {"fraction", "PT3.5S", 3.5},
      {"all time units", "PT1H2M3.25S", 3723.25},
      {"days", "P1DT1S", 86401},
      {"weeks", "P1W", 604800},
      {"zero", "PT0S", 0},
      {"blanks around", " PT1M\n", 60},
      {"no P", "T1S", std::nullopt},
      {"nothing after P", "P", std::nullopt},
      {"months are not fixed", "P1M", std::nullopt},
      {"time unit before T", "P1S", std::nullopt},
      {"a number without unit", "PT12", std::nullopt},
      {"negative", "-PT1S", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadDashDuration(row.text), row.seconds);
  }
}

TEST(FillDashTemplate, ReplacesEveryIdentifier) {
  struct Row {
    const char* name;
    const char* pattern;
    const char* filled;
  };
  // In member order: id "v1_720", number 42, time 900000, bandwidth 2500000.
  const DashTemplateValues values{"v1_720", 42, 900000, 2500000};
  // "%5d" pads with zeros just like "%05d", and a width narrower than the number leaves the number
  // whole.
  const Row rows[] = {
      {"number", "seg-$Number$.m4s", "seg-42.m4s"},
      {"padded number", "seg-$Number%05d$.m4s", "seg-00042.m4s"},
      {"padding without zero", "$Number%5d$", "00042"},
      {"time", "t/$Time$.m4s", "t/900000.m4s"},
      {"representation and bandwidth", "$RepresentationID$/$Bandwidth$/init.mp4", "v1_720/2500000/init.mp4"},
      {"padded bandwidth narrower than the number", "$Bandwidth%03d$", "2500000"},
      {"escaped dollar", "a$$b$Number$", "a$b42"},
      {"unknown identifier stays", "$Foo$-x", "$Foo$-x"},
      {"unclosed dollar stays", "seg-$Number", "seg-$Number"},
      {"malformed width stays", "$Number%x$", "$Number%x$"},
      {"no identifiers", "plain.mp4", "plain.mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FillDashTemplate(row.pattern, values), row.filled);
  }
}

}  // namespace
