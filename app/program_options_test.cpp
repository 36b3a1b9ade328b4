#include "app/program_options.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"

namespace {

TEST(ParseProgramOptions, UsesTheOwnServiceUnlessAnotherIsGiven) {
  std::string error;
  const auto plain = ParseProgramOptions({}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->queryPrefix, kServiceQueryPrefix);
  EXPECT_FALSE(plain->serviceGiven);

  const auto other = ParseProgramOptions({"--service", "https://parse.example:8443/"}, error);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->queryPrefix, "https://parse.example:8443/parse.php?flag=&format=&kw=");
  EXPECT_TRUE(other->serviceGiven);

  const auto help = ParseProgramOptions({"--help"}, error);
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

TEST(ParseProgramOptions, RefusesUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"no value", {"--service"}},
      {"other scheme", {"--service", "ftp://h"}},
      {"with a path", {"--service", "http://h/p"}},
      {"no host", {"--service", "http://"}},
      {"unknown", {"--bogus"}},
      {"stray word", {"address"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string error;
    EXPECT_FALSE(ParseProgramOptions(row.arguments, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
