/*
 * Decides which requests a listener answers. OwnHosts builds the lower-case "host:port" list a TCP
 * listener accepts in its Host field, and CheckRequest tests a head against that list, then
 * Origin, Sec-Fetch-Site, the bearer token and finally method and path, returning the first
 * refusal met. IsLoopbackHost tells OwnHosts when to add the loopback aliases.
 */
#include "service/request_policy.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Compares without stopping at the first difference, so that the time taken
// does not tell how much of a guess was right.
bool SameSecret(const std::string& given, const std::string& expected) {
  // Requires a non-empty expected, as CheckRequest calls it only with a non-empty token. A length
  // difference sets the result up front, the modulo keeps every index in range when given is
  // longer, and the loop runs over all of given.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
  }
  return difference == 0;
}

bool IsParseTarget(const std::string& target) {
  constexpr std::string_view kPath = "/parse.php";
  // The path must be exactly "/parse.php", alone or followed by a query, so "/parse.phpx" fails on
  // the '?' check.
  return target.compare(0, kPath.size(), kPath) == 0 && (target.size() == kPath.size() || target[kPath.size()] == '?');
}

std::string Bracketed(const std::string& host) {
  // An IPv6 literal holds ':', so it goes in brackets to keep it apart from the port: "::1"
  // becomes "[::1]".
  return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  std::string bare = Lower(host);
  if (bare.size() > 1 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  if (bare == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, bare.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::vector<std::string> OwnHosts(const std::string& host, int port, const std::vector<std::string>& interfaceAddresses,
                                  const std::string& machineName) {
  std::vector<std::string> names;
  // A wildcard bind answers on every address, so the host itself is not listed; the loopback
  // aliases, interface addresses and machine name stand for it.
  const bool wildcard = host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]";
  if (!wildcard) names.push_back(host);
  if (wildcard || IsLoopbackHost(host)) {
    for (const char* loopback : {"localhost", "127.0.0.1", "::1"}) names.emplace_back(loopback);
  }
  if (wildcard) {
    names.insert(names.end(), interfaceAddresses.begin(), interfaceAddresses.end());
    if (!machineName.empty()) names.push_back(machineName);
  }
  std::vector<std::string> hosts;
  for (const std::string& name : names) {
    const std::string entry = Lower(Bracketed(name)) + ":" + std::to_string(port);
    // Duplicates are dropped and the first order kept, so binding "::1" lists "[::1]" once though
    // the loopback aliases name it again.
    if (std::find(hosts.begin(), hosts.end(), entry) == hosts.end()) hosts.push_back(entry);
  }
  return hosts;
}

std::optional<Refusal> CheckRequest(const RequestHead& head, const ListenerPolicy& policy) {
  if (!policy.ownHosts.empty()) {
    const std::string* host = head.Field("host");
    if (host == nullptr || head.Count("host") != 1) return Refusal{kStatusBadRequest, "请求没有唯一的 Host"};
    const std::string named = Lower(*host);
    if (std::find(policy.ownHosts.begin(), policy.ownHosts.end(), named) == policy.ownHosts.end()) {
      return Refusal{kStatusMisdirected, "请求的 Host 不是本服务的地址"};
    }
  }
  if (const std::string* origin = head.Field("origin")) {
    const std::string named = Lower(*origin);
    // With no own hosts, as on a Unix socket, no Origin can match, so any Origin is refused there.
    const bool own = std::any_of(policy.ownHosts.begin(), policy.ownHosts.end(),
                                 [&named](const std::string& host) { return named == "http://" + host; });
    if (!own) return Refusal{kStatusForbidden, "不接受来自其他网站的请求"};
  }
  if (const std::string* site = head.Field("sec-fetch-site")) {
    const std::string named = Lower(*site);
    if (named != "same-origin" && named != "none") return Refusal{kStatusForbidden, "不接受来自其他网站的请求"};
  }
  if (!policy.token.empty()) {
    const std::string* authorization = head.Field("authorization");
    constexpr std::string_view kBearer = "bearer ";
    const bool carries = authorization != nullptr && authorization->size() > kBearer.size() &&
                         Lower(authorization->substr(0, kBearer.size())) == kBearer &&
                         SameSecret(authorization->substr(kBearer.size()), policy.token);
    if (!carries) return Refusal{kStatusUnauthorized, "需要本服务的口令（--token）"};
  }
  if (head.method != "GET" && head.method != "POST") return Refusal{kStatusMethodNotAllowed, "只接受 GET 和 POST 请求"};
  if (!IsParseTarget(head.target)) return Refusal{kStatusNotFound, "没有这个页面"};
  return std::nullopt;
}
