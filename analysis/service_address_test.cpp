#include "analysis/service_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceQueryPrefixFor, TakesOnlyASchemeHostAndPort) {
  const struct {
    std::string service;
    std::string prefix;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/parse.php?flag=&format=&kw="},
      {"https://parse.example/", "https://parse.example/parse.php?flag=&format=&kw="},
      {"", ""},
      {"ftp://h", ""},
      {"http://", ""},
      {"http:///", ""},
      {"http://h/other/path", ""},
      {"http://h?x=1", ""},
      {"http://user@h", ""},
      {"http://h x", ""},
      {"HTTP://h", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceQueryPrefixFor(c.service), c.prefix) << c.service;
}

}  // namespace
