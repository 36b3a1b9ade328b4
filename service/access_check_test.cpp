#include "service/access_check.h"

#include <gtest/gtest.h>

namespace {

TEST(CookieBrowserProblem, TakesTheBrowsersTheExtractorKnows) {
  const struct {
    std::string browser;
    bool fine;
  } rows[] = {
      {"firefox", true},
      {"Chrome", true},
      {"chromium:Profile 1", true},
      {"edge", true},
      {"brave+gnomekeyring:/home/me/.config/brave", true},
      {"firefox:default-release", true},
      {"netscape", false},
      {"", false},
      {"firefox:", false},
      {"firefox:-rf", false},
      {"firefox:a\nb", false},
      {"firefox:" + std::string(257, 'p'), false},
      {"chrome+wallet", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.browser);
    EXPECT_EQ(!CookieBrowserProblem(row.browser).has_value(), row.fine);
  }
}

TEST(ProxyAddressProblem, TakesHttpHttpsAndSocks5Proxies) {
  const struct {
    std::string proxy;
    bool fine;
  } rows[] = {
      {"http://127.0.0.1:3128", true},
      {"HTTPS://proxy.example:443/", true},
      {"socks5://[::1]:1080", true},
      {"socks5h://user:p%40ss@proxy.example:1080", true},
      {"http://proxy.example", true},
      {"direct", true},
      {"DIRECT", false},
      {"socks4://h:1080", false},
      {"ftp://h:21", false},
      {"127.0.0.1:3128", false},
      {"http://", false},
      {"http://h:0", false},
      {"http://h:65536", false},
      {"http://h:80/path", false},
      {"http://h :80", false},
      {"http://h:80\r\nX: y", false},
      {"http://-h:80", false},
      {"http://" + std::string(1100, 'h'), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proxy);
    EXPECT_EQ(!ProxyAddressProblem(row.proxy).has_value(), row.fine);
  }
}

TEST(AccessDigest, TellsEveryTwoAccessesApart) {
  EXPECT_EQ(AccessDigest({}), "");
  const CarriedAccess accesses[] = {
      {"a", "", ""}, {"b", "", ""}, {"", "a", ""}, {"", "", "a"}, {"a", "b", ""}, {"ab", "", ""}, {"", "ab", ""},
  };
  for (const CarriedAccess& one : accesses) {
    EXPECT_EQ(AccessDigest(one).size(), 64u);
    EXPECT_EQ(AccessDigest(one), AccessDigest(CarriedAccess(one)));
    for (const CarriedAccess& other : accesses) {
      if (&one != &other) {
        EXPECT_NE(AccessDigest(one), AccessDigest(other));
      }
    }
  }
}

}  // namespace
