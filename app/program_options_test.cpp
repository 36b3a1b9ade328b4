/*
 * Checks ParseProgramOptions on its defaults, on how a service address becomes a query prefix, on
 * where the page address may stand, and on the usage errors it refuses, each of which must come
 * with a message.
 */
#include "app/program_options.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"

namespace {

TEST(ParseProgramOptions, UsesTheOwnServiceUnlessAnotherIsGiven) {
  std::string error;
  // With no arguments, the prefix is the program's own kServiceQueryPrefix and serviceGiven stays
  // false.
  const auto plain = ParseProgramOptions({}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->queryPrefix, kServiceQueryPrefix);
  EXPECT_FALSE(plain->serviceGiven);

  const auto other = ParseProgramOptions({"--service", "https://parse.example:8443/"}, error);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->queryPrefix, "https://parse.example:8443/parse.php?flag=&format=&kw=");
  EXPECT_TRUE(other->serviceGiven);

  // Here --token comes before --service, which passes because the pairing is checked after every
  // argument is read.
  const auto withToken = ParseProgramOptions({"--token", "/etc/polvane/token", "--service", "http://h:8080"}, error);
  ASSERT_TRUE(withToken) << error;
  EXPECT_EQ(withToken->tokenFile, "/etc/polvane/token");

  const auto help = ParseProgramOptions({"--help"}, error);
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

TEST(ParseProgramOptions, TakesOneAddressToAnalyzeAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string address;
    bool serviceGiven;
  };
  // The address may come before or after --service, may hold spaces and non-ASCII text, and may
  // start with "-" when it follows "--".
  const Case cases[] = {
      {"none", {}, "", false},
      {"alone", {"https://v.example/watch?id=1&t=2"}, "https://v.example/watch?id=1&t=2", false},
      {"after the service", {"--service", "http://127.0.0.1:9", "http://v/1"}, "http://v/1", true},
      {"before the service", {"http://v/1", "--service", "http://127.0.0.1:9"}, "http://v/1", true},
      {"any text the box takes", {"视频 页面"}, "视频 页面", false},
      {"after --", {"--", "-odd"}, "-odd", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string error;
    const auto options = ParseProgramOptions(row.arguments, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->address, row.address);
    EXPECT_EQ(options->serviceGiven, row.serviceGiven);
    EXPECT_FALSE(options->help);
  }
}

TEST(ParseProgramOptions, RefusesUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // The cases cover a missing value, --token without --service, an address with another scheme, a
  // path or no host, an unknown option, a second address, and an option after the address.
  const Case cases[] = {
      {"no value", {"--service"}},
      {"token without a service", {"--token", "/etc/t"}},
      {"token without a file", {"--service", "http://h", "--token"}},
      {"other scheme", {"--service", "ftp://h"}},
      {"with a path", {"--service", "http://h/p"}},
      {"no host", {"--service", "http://"}},
      {"unknown", {"--bogus"}},
      {"two addresses", {"http://a/1", "http://a/2"}},
      {"unknown after an address", {"http://a/1", "--bogus"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string error;
    // Every refusal must give an empty optional and a non-empty message.
    EXPECT_FALSE(ParseProgramOptions(row.arguments, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
