// Whether a service that others reach may fetch a page address: not one on
// this machine or in the private networks around it, so that a request from
// outside cannot make the service look into them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/connect_check.h"

// An IPv4 (family 4, first 4 bytes) or IPv6 (family 6) address.
struct IpAddress {
  int family = 4;
  std::array<std::uint8_t, 16> bytes{};
};

// The address written as text (dotted IPv4, or IPv6 with or without
// brackets); nothing for anything else.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// True for loopback, private (10/8, 172.16/12, 192.168/16, 100.64/10),
// link-local, unique-local (fc00::/7), unspecified, multicast, broadcast and
// reserved addresses, and IPv6 forms that carry one of those IPv4 addresses
// (mapped, compatible, NAT64 well-known prefix).
bool IsPrivateAddress(const IpAddress& address);

// The host of an absolute "scheme://[user@]host[:port]/..." address, brackets
// of an IPv6 host removed, in the case written. Empty when there is none or
// the authority holds a backslash or a blank, which readers split differently.
std::string HostOfAddress(std::string_view address);

// The addresses a host name stands for; empty when it cannot be resolved.
using HostResolver = std::function<std::vector<IpAddress>(const std::string& host)>;

// The system's resolver (getaddrinfo), which also reads the numeric forms
// that the extractor's would ("127.1", "2130706433", "0x7f.1").
std::vector<IpAddress> ResolveHost(const std::string& host);

// Nothing when the service may fetch `address`; otherwise why not, in
// Chinese (UTF-8): its host is missing, cannot be resolved, holds a "%", or
// is or resolves to a private address (every resolved address is checked).
std::optional<std::string> PrivateTargetReason(std::string_view address, const HostResolver& resolve = ResolveHost);

// The check that keeps the service's own fetches (playlists, manifests) off
// private addresses (see IsPrivateAddress) at every connection, each hop of a
// redirect and a name that resolves anew included. `loopbackPorts` are
// ports of 127.0.0.1 let through all the same, for tests, whose servers can
// only be on loopback.
ConnectCheck PublicAddressesOnly(std::vector<int> loopbackPorts = {});
