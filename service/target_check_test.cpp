#include "service/target_check.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <map>

namespace {

TEST(IsPrivateAddress, KnowsPrivateRangesFromPublicOnes) {
  const struct {
    const char* address;
    bool isPrivate;
  } rows[] = {
      {"127.0.0.1", true},        {"127.255.0.9", true},     {"10.1.2.3", true},
      {"172.16.0.1", true},       {"172.31.255.255", true},  {"172.32.0.1", false},
      {"192.168.1.1", true},      {"169.254.169.254", true}, {"100.64.0.1", true},
      {"100.128.0.1", false},     {"0.0.0.0", true},         {"224.0.0.1", true},
      {"255.255.255.255", true},  {"198.18.0.1", true},      {"8.8.8.8", false},
      {"93.184.216.34", false},   {"::1", true},             {"::", true},
      {"fe80::1", true},          {"fd00::1", true},         {"fc12::1", true},
      {"ff02::1", true},          {"::ffff:127.0.0.1", true}, {"::ffff:10.0.0.1", true},
      {"::ffff:8.8.8.8", false},  {"::127.0.0.1", true},     {"64:ff9b::7f00:1", true},
      {"2002:7f00:1::", true},    {"2606:4700::1111", false}, {"[::1]", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    const std::optional<IpAddress> address = ParseIpAddress(row.address);
    ASSERT_TRUE(address);
    EXPECT_EQ(IsPrivateAddress(*address), row.isPrivate);
  }
  EXPECT_FALSE(ParseIpAddress("example.com"));
  EXPECT_FALSE(ParseIpAddress("127.1"));
}

TEST(HostOfAddress, FindsTheHostWhereTheExtractorWould) {
  const struct {
    const char* address;
    const char* host;
  } rows[] = {
      {"http://example.com/watch?v=1", "example.com"},
      {"https://Example.com:8443", "Example.com"},
      {"http://user:pw@127.0.0.1:80/", "127.0.0.1"},
      {"http://a@b@10.0.0.1/", "10.0.0.1"},
      {"http://[::1]:8080/x", "::1"},
      {"http://[fe80::1/", ""},
      {"http://example.com\\@127.0.0.1/", ""},
      {"http://example.com?x=@127.0.0.1", "example.com"},
      {"http://example.com#@127.0.0.1", "example.com"},
      {"no scheme", ""},
      {"http:///path", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(HostOfAddress(row.address), row.host);
  }
}

TEST(PrivateTargetReason, RefusesLiteralAndResolvedPrivateAddresses) {
  const std::map<std::string, std::vector<std::string>> names = {
      {"public.example", {"93.184.216.34"}},
      {"rebound.example", {"93.184.216.34", "10.0.0.7"}},
      {"inside.example", {"192.168.0.10"}},
  };
  const HostResolver fake = [&names](const std::string& host) {
    std::vector<IpAddress> addresses;
    const auto found = names.find(host);
    if (found != names.end()) {
      for (const std::string& text : found->second) addresses.push_back(*ParseIpAddress(text));
    }
    if (const std::optional<IpAddress> literal = ParseIpAddress(host)) addresses.push_back(*literal);
    return addresses;
  };
  const struct {
    const char* name;
    const char* address;
    bool refused;
  } rows[] = {
      {"public name", "http://public.example/v", false},
      {"public literal", "http://93.184.216.34/v", false},
      {"loopback literal", "http://127.0.0.1:8080/v", true},
      {"ipv6 loopback", "http://[::1]/v", true},
      {"unique-local", "http://[fd00::5]/v", true},
      {"link-local", "http://169.254.169.254/latest/meta-data", true},
      {"name of a private address", "http://inside.example/v", true},
      {"one of its addresses private", "http://rebound.example/v", true},
      {"unknown name", "http://nowhere.example/v", true},
      {"percent in the host", "http://127.0.0.%31/v", true},
      {"no host", "http:///v", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> reason = PrivateTargetReason(row.address, fake);
    EXPECT_EQ(reason.has_value(), row.refused);
    if (reason) {
      EXPECT_FALSE(reason->empty());
    }
  }
}

TEST(PrivateTargetReason, TheSystemResolverSeesTheNumericFormsTheExtractorWould) {
  for (const char* address : {"http://localhost:8080/", "http://127.1/", "http://2130706433/", "http://0x7f.1/",
                              "http://0177.0.0.1/", "http://[::ffff:127.0.0.1]/", "http://0/"}) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(PrivateTargetReason(address));
  }
}

// A socket address for `text` (IPv4 or IPv6) and `port`.
sockaddr_storage SocketAddressOf(const std::string& text, int port) {
  sockaddr_storage storage{};
  if (text.find(':') == std::string::npos) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, text.c_str(), &v4.sin_addr);
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr);
  }
  return storage;
}

TEST(PublicAddressesOnly, LetsOnlyPublicAddressesAndTheGivenLoopbackPortsConnect) {
  const ConnectCheck mayConnect = PublicAddressesOnly({8080});
  const struct {
    const char* name;
    std::string address;
    int port;
    bool allowed;
  } rows[] = {
      {"public", "93.184.216.34", 80, true},
      {"public ipv6", "2606:2800:220:1::1", 443, true},
      {"the loopback port let through", "127.0.0.1", 8080, true},
      {"another loopback port", "127.0.0.1", 8081, false},
      {"another loopback address", "127.0.0.2", 8080, false},
      {"private", "10.0.0.5", 8080, false},
      {"link-local", "169.254.169.254", 80, false},
      {"ipv6 loopback", "::1", 8080, false},
      {"mapped loopback", "::ffff:127.0.0.1", 8080, false},
      {"unique-local", "fd12::1", 80, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const sockaddr_storage address = SocketAddressOf(row.address, row.port);
    EXPECT_EQ(mayConnect(reinterpret_cast<const sockaddr&>(address)), row.allowed);
  }
}

}  // namespace
