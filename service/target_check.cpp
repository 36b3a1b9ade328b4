#include "service/target_check.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

bool PrivateV4(const std::uint8_t* b) {
  const std::uint8_t a = b[0];
  return a == 0 || a == 10 || a == 127 || a >= 224 ||           // this network, private, loopback, multicast, reserved
         (a == 100 && (b[1] & 0xC0) == 64) ||                   // shared address space 100.64/10
         (a == 169 && b[1] == 254) ||                           // link-local
         (a == 172 && (b[1] & 0xF0) == 16) ||                   // 172.16/12
         (a == 192 && b[1] == 168) ||                           // 192.168/16
         (a == 192 && b[1] == 0 && b[2] == 0) ||                // IETF protocol assignments
         (a == 198 && (b[1] & 0xFE) == 18);                     // benchmarking 198.18/15
}

bool AllZero(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

bool PrivateV6(const std::array<std::uint8_t, 16>& b) {
  if (AllZero(b.data(), 16)) return true;                                   // unspecified
  if (AllZero(b.data(), 15) && b[15] == 1) return true;                     // loopback
  if (b[0] == 0xFF) return true;                                            // multicast
  if ((b[0] & 0xFE) == 0xFC) return true;                                   // unique-local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                   // link-local fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;                   // site-local fec0::/10
  // Forms that carry an IPv4 address: mapped ::ffff:a.b.c.d, compatible
  // ::a.b.c.d, the NAT64 prefix 64:ff9b::/96 and 6to4 2002:AABB:CCDD::.
  if (AllZero(b.data(), 10) && b[10] == 0xFF && b[11] == 0xFF) return PrivateV4(&b[12]);
  if (AllZero(b.data(), 12)) return PrivateV4(&b[12]);
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && AllZero(&b[4], 8)) return PrivateV4(&b[12]);
  if (b[0] == 0x20 && b[1] == 0x02) return PrivateV4(&b[2]);
  return false;
}

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  const std::string copy(text);
  IpAddress address;
  if (::inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) {
    address.family = 4;
    return address;
  }
  if (::inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) {
    address.family = 6;
    return address;
  }
  return std::nullopt;
}

bool IsPrivateAddress(const IpAddress& address) {
  return address.family == 4 ? PrivateV4(address.bytes.data()) : PrivateV6(address.bytes);
}

std::string HostOfAddress(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string();
  std::string_view authority = address.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Readers disagree on where such an authority's host is.
  if (authority.find_first_of("\\ \t") != std::string_view::npos) return std::string();
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string() : std::string(authority.substr(1, close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

std::vector<IpAddress> ResolveHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<IpAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    IpAddress address;
    if (entry->ai_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
      address.family = 4;
    } else if (entry->ai_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
      address.family = 6;
    } else {
      continue;
    }
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

std::optional<std::string> PrivateTargetReason(std::string_view address, const HostResolver& resolve) {
  const std::string host = HostOfAddress(address);
  if (host.empty()) return "地址里没有主机名";
  // A percent-encoded host means different things to different readers.
  if (host.find('%') != std::string::npos) return "主机名里不能有“%”";
  if (const std::optional<IpAddress> literal = ParseIpAddress(host); literal && IsPrivateAddress(*literal)) {
    return "不解析本机或内网地址 " + host;
  }
  const std::vector<IpAddress> resolved = resolve(host);
  if (resolved.empty()) return "无法解析主机名 " + host;
  for (const IpAddress& one : resolved) {
    if (IsPrivateAddress(one)) return "不解析本机或内网地址 " + host;
  }
  return std::nullopt;
}

ConnectCheck PublicAddressesOnly(std::vector<int> loopbackPorts) {
  return [loopbackPorts = std::move(loopbackPorts)](const sockaddr& socketAddress) {
    IpAddress address;
    int port = 0;
    if (socketAddress.sa_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(socketAddress);
      std::memcpy(address.bytes.data(), &v4.sin_addr, 4);
      address.family = 4;
      port = ntohs(v4.sin_port);
    } else if (socketAddress.sa_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(socketAddress);
      std::memcpy(address.bytes.data(), &v6.sin6_addr, 16);
      address.family = 6;
    } else {
      return false;
    }
    if (!IsPrivateAddress(address)) return true;
    const bool loopback = address.family == 4 && address.bytes[0] == 127 && address.bytes[1] == 0 &&
                          address.bytes[2] == 0 && address.bytes[3] == 1;
    return loopback && std::find(loopbackPorts.begin(), loopbackPorts.end(), port) != loopbackPorts.end();
  };
}
