#include "queue/proxy_setting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ProxySetting Mode(ProxyMode mode) {
  ProxySetting setting;
  setting.mode = mode;
  return setting;
}

TEST(ProxySetting, ReadsAddresses) {
  struct Row {
    const char* name;
    const char* text;
    ProxyProblem problem;
    const char* scheme;
    const char* host;
    int port;
    const char* user;
    const char* password;
  };
  const std::vector<Row> rows = {
      {"http", "http://proxy.lan:3128", ProxyProblem::kNone, "http", "proxy.lan", 3128, "", ""},
      {"no scheme reads as http", "10.0.0.1:8080", ProxyProblem::kNone, "http", "10.0.0.1", 8080, "", ""},
      {"https", "HTTPS://proxy.lan:443/", ProxyProblem::kNone, "https", "proxy.lan", 443, "", ""},
      {"socks5 with a login", "socks5://ann:s3cret@127.0.0.1:1080", ProxyProblem::kNone, "socks5", "127.0.0.1",
       1080, "ann", "s3cret"},
      {"socks5h", "socks5h://h:9050", ProxyProblem::kNone, "socks5h", "h", 9050, "", ""},
      {"encoded login", "http://a%40b:p%3Aw%40d@h:1", ProxyProblem::kNone, "http", "h", 1, "a@b", "p:w@d"},
      {"a user alone", "http://ann@h:1", ProxyProblem::kNone, "http", "h", 1, "ann", ""},
      {"IPv6", "http://[::1]:8080", ProxyProblem::kNone, "http", "[::1]", 8080, "", ""},
      {"socks4 refused", "socks4://h:1080", ProxyProblem::kScheme, "", "", 0, "", ""},
      {"ftp refused", "ftp://h:21", ProxyProblem::kScheme, "", "", 0, "", ""},
      {"no port", "http://h", ProxyProblem::kPort, "", "", 0, "", ""},
      {"IPv6 without a port", "http://[::1]", ProxyProblem::kPort, "", "", 0, "", ""},
      {"port zero", "http://h:0", ProxyProblem::kPort, "", "", 0, "", ""},
      {"port too large", "http://h:65536", ProxyProblem::kPort, "", "", 0, "", ""},
      {"port not a number", "http://h:80a", ProxyProblem::kPort, "", "", 0, "", ""},
      {"no host", "http://:8080", ProxyProblem::kHost, "", "", 0, "", ""},
      {"a path", "http://h:80/x", ProxyProblem::kPort, "", "", 0, "", ""},
      {"a space in the host", "http://pro xy:80", ProxyProblem::kHost, "", "", 0, "", ""},
      {"empty", "", ProxyProblem::kHost, "", "", 0, "", ""},
      {"a line break in the password", "http://a:b%0Ac@h:1", ProxyProblem::kLogin, "", "", 0, "", ""},
      {"a password without a user", "http://:pw@h:1", ProxyProblem::kLogin, "", "", 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProxyProblem problem = ProxyProblem::kNone;
    const std::optional<ProxySetting> setting = ParseProxyAddress(row.text, &problem);
    EXPECT_EQ(problem, row.problem);
    ASSERT_EQ(setting.has_value(), row.problem == ProxyProblem::kNone);
    if (!setting) continue;
    EXPECT_EQ(setting->mode, ProxyMode::kAddress);
    EXPECT_EQ(setting->scheme, row.scheme);
    EXPECT_EQ(setting->host, row.host);
    EXPECT_EQ(setting->port, row.port);
    EXPECT_EQ(setting->user, row.user);
    EXPECT_EQ(setting->password, row.password);
  }
}

TEST(ProxySetting, BecomesWhatLibcurlIsTold) {
  ProxySetting address{ProxyMode::kAddress, "socks5", "127.0.0.1", 1080, "ann", "p:w@d"};
  ProxySetting plain{ProxyMode::kAddress, "http", "h", 3128, "", ""};
  struct Row {
    const char* name;
    ProxySetting setting;
    bool set;
    const char* proxy;
    const char* user;
    const char* password;
  };
  const std::vector<Row> rows = {
      {"the system's: libcurl reads the environment", ProxySetting{}, false, "", "", ""},
      {"none: the environment is ignored", Mode(ProxyMode::kNone), true, "", "", ""},
      {"an address, the login apart", address, true, "socks5://127.0.0.1:1080", "ann", "p:w@d"},
      {"an address without a login", plain, true, "http://h:3128", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CurlProxy curl = CurlProxyOf(row.setting);
    EXPECT_EQ(curl.set, row.set);
    EXPECT_EQ(curl.proxy, row.proxy);
    EXPECT_EQ(curl.noProxy, "");
    EXPECT_EQ(curl.user, row.user);
    EXPECT_EQ(curl.password, row.password);
  }
}

TEST(ProxySetting, WritesItsAddressForEachUse) {
  const ProxySetting address{ProxyMode::kAddress, "http", "h", 8080, "a@b", "p:w d"};
  EXPECT_EQ(ProxyAddressText(address, true), "http://a%40b:p%3Aw%20d@h:8080");
  EXPECT_EQ(ProxyAddressText(address, false), "http://h:8080");
  // What is written with the login reads back as the same setting.
  EXPECT_EQ(ParseProxyAddress(ProxyAddressText(address, true)), address);
  EXPECT_EQ(ProxyAddressText(ProxySetting{}, true), "");
  EXPECT_EQ(ProxyAddressText(Mode(ProxyMode::kNone), true), "");
}

TEST(ProxySetting, ChecksWhatTheDialogMade) {
  struct Row {
    const char* name;
    ProxySetting setting;
    ProxyProblem problem;
  };
  const std::vector<Row> rows = {
      {"none needs nothing", Mode(ProxyMode::kNone), ProxyProblem::kNone},
      {"the system's needs nothing", Mode(ProxyMode::kSystem), ProxyProblem::kNone},
      {"complete", {ProxyMode::kAddress, "https", "p.lan", 443, "", ""}, ProxyProblem::kNone},
      {"no host", {ProxyMode::kAddress, "http", "", 80, "", ""}, ProxyProblem::kHost},
      {"a scheme in the host", {ProxyMode::kAddress, "http", "http://h", 80, "", ""}, ProxyProblem::kHost},
      {"no port", {ProxyMode::kAddress, "http", "h", 0, "", ""}, ProxyProblem::kPort},
      {"unknown scheme", {ProxyMode::kAddress, "gopher", "h", 70, "", ""}, ProxyProblem::kScheme},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CheckProxySetting(row.setting), row.problem);
  }
}

}  // namespace
