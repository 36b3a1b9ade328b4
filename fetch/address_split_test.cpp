#include "fetch/address_split.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  std::string address;
  std::string host;
  int port;
  std::string path;
};

TEST(AddressSplit, FollowsItsRules) {
  const SplitCase cases[] = {
      {"http://HostA:8080/v/page?id=7", "hosta", 8080, "/v/page?id=7"},
      {"http://HostA", "hosta", 80, "/"},
      {"HostA:81/x", "hosta", 81, "/x"},
      {"http://HostA:8080", "hosta", 8080, "/"},
      {"https://HostA/x", "hosta", 0, "/x"},
      {"http://hosta/q?u=http://other/y", "hosta", 80, "/q?u=http://other/y"},
      {"HTTP://HostA/x", "http", 80, "//HostA/x"},
      {"http://tp/x", "tp", 80, "//tp/x"},
      {"http://h:5/", "h", 5, "//h:5/"},
      {"http://user:pass@host/", "user", 0, "/"},
      {"http://user:8pass@host/", "user", 8, "/"},
      {"http://hosta:abc/", "hosta", 0, "/"},
      {"", "", 80, "/"},
      {"http://q:99999999999/", "q", 2147483647, "/"},
      {"http://q:nan/", "q", 0, "/"},
      {"http://q:-5/", "q", -5, "/"},
      {"http://q:\xA3\xB8\xA3\xB0/", "q", 80, "/"},
      {"http://\xD6\xD0\xCE\xC4.Cn/", "\xD6\xD0\xCE\xC4.cn", 80, "/"},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(HostOf(c.address), c.host) << c.address;
    EXPECT_EQ(PortOf(c.address), c.port) << c.address;
    EXPECT_EQ(PathOf(c.address), c.path) << c.address;
  }
}

}  // namespace
