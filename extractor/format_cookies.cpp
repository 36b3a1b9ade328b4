/*
 * Parses a Set-Cookie-like list into FormatCookie records and builds a Cookie line from the
 * cookies that every given address may carry. ReadFormatCookies splits the field on ';' and gives
 * known attribute names to the last cookie started. PartsOf reduces each address to host, path and
 * scheme. MayCarry joins the scheme, expiry, domain and path tests for one cookie and one address,
 * and CookieLineFor keeps a cookie, in list order, only when each address passes.
 */
#include "extractor/format_cookies.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "text/ascii.h"

namespace {

// Trims spaces and tabs only.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Expects a name already in lower case. Of these, only domain, path, secure and expires change a
// cookie; the others are matched so that they are absorbed instead of starting a cookie.
bool IsAttribute(std::string_view name) {
  for (std::string_view attribute : {"domain", "path", "secure", "expires", "max-age", "version", "httponly",
                                     "samesite", "comment", "port", "discard"}) {
    if (name == attribute) return true;
  }
  return false;
}

// IPv6 hosts reach this without brackets, since PartsOf strips them.
bool IsIpAddress(const std::string& host) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

struct AddressParts {
  std::string host;  // empty: not an address a cookie may go to
  std::string path;
  bool https = false;
};

AddressParts PartsOf(std::string_view address) {
  AddressParts parts;
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return parts;
  const std::string name = AsciiLowerText(address.substr(0, scheme));
  if (name != "http" && name != "https") return parts;
  std::string_view rest = address.substr(scheme + 3);
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view path = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/') path = "/";
  // User information, a backslash or blanks in the authority leave the host empty, and such an
  // address carries no cookie.
  if (authority.find_first_of("@\\ \t") != std::string_view::npos) return parts;
  std::string host;
  // A bracketed host is taken between the brackets. Otherwise the host is cut at the first ':' to
  // drop the port: "rr3.cdn.Example.COM:8443" gives "rr3.cdn.example.com".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return parts;
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  while (!host.empty() && host.back() == '.') host.pop_back();
  parts.host = AsciiLowerText(host);
  parts.path = std::string(path);
  parts.https = name == "https";
  return parts;
}

bool DomainMatches(const std::string& host, const std::string& domain) {
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  if (IsIpAddress(host)) return false;
  // The suffix must follow a dot. For "rr3.cdn.example.com" against "example.com", the last 11
  // characters match and the character before them is '.'. "badexample.com" fails on the 'd'
  // there.
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265's path-match: the same path, or one under it.
bool PathMatches(const std::string& path, const std::string& cookiePath) {
  if (cookiePath.empty() || cookiePath == path) return true;
  if (path.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  // With cookiePath "/media", "/media/v" matches because '/' follows the prefix, and "/mediax/v"
  // does not. A cookiePath ending in '/' matches any path it prefixes.
  return cookiePath.back() == '/' || (path.size() > cookiePath.size() && path[cookiePath.size()] == '/');
}

bool MayCarry(const FormatCookie& cookie, const AddressParts& parts, const std::string& ownHost, long long now) {
  if (parts.host.empty()) return false;
  if (cookie.secure && !parts.https) return false;
  if (cookie.expires && *cookie.expires <= now) return false;
  // A cookie without Domain goes only to exactly ownHost, never to its subdomains. An expiry equal
  // to `now` already counts as expired.
  if (cookie.domain.empty() ? parts.host != ownHost : !DomainMatches(parts.host, cookie.domain)) return false;
  return PathMatches(parts.path, cookie.path);
}

}  // namespace

std::vector<FormatCookie> ReadFormatCookies(std::string_view field) {
  std::vector<FormatCookie> cookies;
  // Records whether the last piece started a cookie. A piece without '=' or with an empty name
  // clears it, so later attributes are dropped instead of going to an earlier cookie.
  bool inCookie = false;
  while (!field.empty()) {
    const std::size_t end = field.find(';');
    const std::string_view piece = Trimmed(field.substr(0, end));
    field = end == std::string_view::npos ? std::string_view() : field.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    // The name is lower-cased only for the attribute test; a cookie's own name is kept as written
    // (see cookieName below).
    const std::string name = AsciiLowerText(Trimmed(piece.substr(0, equals)));
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : Trimmed(piece.substr(equals + 1));
    if (IsAttribute(name)) {
      if (!inCookie) continue;
      FormatCookie& cookie = cookies.back();
      if (name == "domain") {
        std::string domain = AsciiLowerText(value);
        while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
        while (!domain.empty() && domain.back() == '.') domain.pop_back();
        cookie.domain = domain;
      } else if (name == "path") {
        // A Path not starting with '/' becomes empty, which means any path.
        cookie.path = value.empty() || value.front() != '/' ? std::string() : std::string(value);
      } else if (name == "secure") {
        cookie.secure = true;
      } else if (name == "expires" && !value.empty()) {
        char* stop = nullptr;
        const std::string number(value);
        const long long seconds = std::strtoll(number.c_str(), &stop, 10);
        // Only a full integer is accepted. Date text such as "Wed, ..." stops strtoll at its first
        // character, so expires stays unset.
        if (stop != nullptr && *stop == '\0') cookie.expires = seconds;
      }
      continue;
    }
    const std::string_view cookieName = Trimmed(piece.substr(0, equals));
    if (equals == std::string_view::npos || cookieName.empty()) {
      inCookie = false;
      continue;
    }
    // A new cookie starts with no domain (own host only), any path, not secure and no expiry,
    // until attributes after it change that.
    cookies.push_back(FormatCookie{std::string(cookieName), std::string(value), {}, {}, false, std::nullopt});
    inCookie = true;
  }
  return cookies;
}

std::string CookieHostOf(std::string_view address) { return PartsOf(address).host; }

std::string CookieLineFor(const std::vector<FormatCookie>& cookies, const std::vector<std::string>& addresses,
                          std::string_view ownHost, long long now) {
  std::vector<AddressParts> parts;
  for (const std::string& address : addresses) parts.push_back(PartsOf(address));
  const std::string own = AsciiLowerText(ownHost);
  std::string line;
  for (const FormatCookie& cookie : cookies) {
    // Starting false when there are no addresses makes an empty address list give an empty line.
    bool carried = !parts.empty();
    for (const AddressParts& address : parts) carried = carried && MayCarry(cookie, address, own, now);
    if (!carried) continue;
    if (!line.empty()) line += "; ";
    line += cookie.name + "=" + cookie.value;
  }
  return line;
}
