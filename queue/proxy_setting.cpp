/*
 * Turns proxy text into a ProxySetting, checks settings field by field, writes them back as text
 * and maps them to libcurl options. ParseProxyAddress splits off scheme, login, host and port and
 * then runs CheckProxySetting, so parsed and hand-entered settings pass the same checks.
 * ProxyAddressText adds the percent-encoded login only on request. CurlProxyOf asks for the
 * address without it and passes user and password separately.
 */
#include "queue/proxy_setting.h"

#include <cctype>

#include "text/ascii.h"
#include "text/percent_encoding.h"

namespace {

constexpr std::string_view kSchemes[] = {"http", "https", "socks5", "socks5h"};

// Exact, case-sensitive comparison: the parser lowers the scheme first, but fields set one by one
// are compared as given.
bool KnownScheme(std::string_view scheme) {
  for (std::string_view known : kSchemes) {
    if (scheme == known) return true;
  }
  return false;
}

bool HostByte(unsigned char byte) { return std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_'; }

bool GoodHost(std::string_view host) {
  if (host.empty()) return false;
  // The bracketed form needs at least one character inside and only hex digits, ":" and ".", as in
  // "[::1]"; an unbracketed host can hold no ":".
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!HostByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<int> PortOf(std::string_view text) {
  // At most five digits, so the int cannot overflow; "99999" parses and then fails the range
  // check, as does "0".
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Bytes a user or password keeps in an address: the unreserved ones.
bool KeepInLogin(unsigned char byte) { return IsUnreservedByte(byte); }

}  // namespace

ProxyProblem CheckProxySetting(const ProxySetting& setting) {
  if (setting.mode != ProxyMode::kAddress) return ProxyProblem::kNone;
  if (!KnownScheme(setting.scheme)) return ProxyProblem::kScheme;
  if (!GoodHost(setting.host)) return ProxyProblem::kHost;
  if (setting.port < 1 || setting.port > 65535) return ProxyProblem::kPort;
  if (HasLineBreak(setting.user) || HasLineBreak(setting.password)) return ProxyProblem::kLogin;
  // A user without a password is allowed, but not a password without a user.
  if (setting.user.empty() && !setting.password.empty()) return ProxyProblem::kLogin;
  return ProxyProblem::kNone;
}

std::optional<ProxySetting> ParseProxyAddress(std::string_view text, ProxyProblem* problem) {
  ProxyProblem ignored;
  // Every path writes `why`, which refers to the caller's variable or to a local one when none was
  // given.
  ProxyProblem& why = problem != nullptr ? *problem : ignored;
  ProxySetting setting;
  setting.mode = ProxyMode::kAddress;
  setting.scheme = "http";
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd != std::string_view::npos) {
    // Only the scheme is lowered; with no "://" it stays "http".
    setting.scheme = AsciiLowerText(text.substr(0, schemeEnd));
    text.remove_prefix(schemeEnd + 3);
  }
  // Only one trailing "/" is removed.
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // The last "@" ends the login, so a raw "@" inside the password still parses; the first ":"
  // splits user from password, so a ":" in the user must be percent-encoded.
  const std::size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view login = text.substr(0, at);
    const std::size_t colon = login.find(':');
    setting.user = PercentDecode(login.substr(0, colon));
    if (colon != std::string_view::npos) setting.password = PercentDecode(login.substr(colon + 1));
    text.remove_prefix(at + 1);
  }
  // In "[::1]:8080" the last colon follows "]", giving port 8080; in "[::1]" a "]" follows it, so
  // there is no port and the result is kPort.
  const std::size_t colon = text.rfind(':');
  // An IPv6 address's own colons sit inside its brackets.
  const bool hasPort = colon != std::string_view::npos && text.find(']', colon) == std::string_view::npos;
  setting.host = std::string(hasPort ? text.substr(0, colon) : text);
  // A missing or bad port becomes 0, which CheckProxySetting reports as kPort unless the scheme or
  // host failed first.
  const std::optional<int> port = hasPort ? PortOf(text.substr(colon + 1)) : std::nullopt;
  setting.port = port.value_or(0);
  why = CheckProxySetting(setting);
  if (why == ProxyProblem::kNone && !port) why = ProxyProblem::kPort;
  if (why != ProxyProblem::kNone) return std::nullopt;
  return setting;
}

std::string ProxyAddressText(const ProxySetting& setting, bool withLogin) {
  if (setting.mode != ProxyMode::kAddress) return {};
  std::string text = setting.scheme + "://";
  // The password is written only after a user, matching the rule CheckProxySetting enforces.
  if (withLogin && !setting.user.empty()) {
    text += PercentEncode(setting.user, KeepInLogin);
    if (!setting.password.empty()) {
      text += ':';
      text += PercentEncode(setting.password, KeepInLogin);
    }
    text += '@';
  }
  text += setting.host;
  text += ':';
  text += std::to_string(setting.port);
  return text;
}

const char* ProxyProblemText(ProxyProblem problem) {
  switch (problem) {
    case ProxyProblem::kNone: return "";
    case ProxyProblem::kScheme: return "the proxy's scheme must be http, https, socks5 or socks5h";
    case ProxyProblem::kHost: return "the proxy's host is missing or not a host name or address";
    case ProxyProblem::kPort: return "the proxy's port is missing or not a number from 1 to 65535";
    case ProxyProblem::kLogin: return "the proxy's password needs a user, and neither may hold a line break";
  }
  // Reached only for values outside the listed enumerators.
  return "";
}

CurlProxy CurlProxyOf(const ProxySetting& setting) {
  CurlProxy curl;
  switch (setting.mode) {
    case ProxyMode::kSystem:
      // `set` stays false, so libcurl keeps its own environment handling.
      break;
    case ProxyMode::kNone:
      // `set` with an empty proxy string.
      curl.set = true;
      break;
    case ProxyMode::kAddress:
      curl.set = true;
      // The login stays out of the address and goes in its own fields; noProxy stays empty.
      curl.proxy = ProxyAddressText(setting, false);
      curl.user = setting.user;
      curl.password = setting.password;
      break;
  }
  return curl;
}
