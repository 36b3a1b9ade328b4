// Which requests a listener of the service answers at all: the rules that
// keep a web page in a browser (through DNS rebinding or a cross-site
// request) or a stranger on the network from using the service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/request_head.h"

struct ListenerPolicy {
  // A TCP listener: the Host field must name the listener ("host:port", lower
  // case, IPv6 hosts in brackets). Empty for a Unix socket, which no browser
  // reaches.
  std::vector<std::string> ownHosts;
  // When not empty, every request must carry "Authorization: Bearer TOKEN".
  std::string token;
};

// A request the service turns away: the HTTP status and why, in Chinese
// (UTF-8), for the page that answers it.
struct Refusal {
  int status = 400;
  std::string reason;
};

// The HTTP statuses of refusals.
inline constexpr int kStatusBadRequest = 400;
inline constexpr int kStatusUnauthorized = 401;
inline constexpr int kStatusForbidden = 403;
inline constexpr int kStatusNotFound = 404;
inline constexpr int kStatusMethodNotAllowed = 405;
inline constexpr int kStatusTimeout = 408;
inline constexpr int kStatusLengthRequired = 411;
inline constexpr int kStatusTooLarge = 413;
inline constexpr int kStatusExpectationFailed = 417;
inline constexpr int kStatusMisdirected = 421;
inline constexpr int kStatusHeadTooLarge = 431;
inline constexpr int kStatusInternalError = 500;
inline constexpr int kStatusBusy = 503;

// Nothing when `head` may be answered: GET of /parse.php (or a POST of it,
// whose body carries the analysis's access, see request_body.h), a Host of the
// listener's own (one Host field) when the policy names hosts, no Origin
// other than the listener's own ("http://HOST:PORT") and no Sec-Fetch-Site
// other than "same-origin" or "none" (a cross-site request from a browser),
// and the token when the policy has one. Otherwise the refusal.
std::optional<Refusal> CheckRequest(const RequestHead& head, const ListenerPolicy& policy);

// The hosts a TCP listener bound to `host`:`port` answers to: the host as
// given, and for loopback "localhost", "127.0.0.1" and "[::1]" too. For a
// wildcard host ("0.0.0.0", "::", "") the addresses in `interfaceAddresses`
// and `machineName` stand for it.
std::vector<std::string> OwnHosts(const std::string& host, int port,
                                  const std::vector<std::string>& interfaceAddresses = {},
                                  const std::string& machineName = {});

// True when `host` names this machine's loopback: "localhost", 127.x.x.x or ::1
// (brackets allowed).
bool IsLoopbackHost(const std::string& host);
