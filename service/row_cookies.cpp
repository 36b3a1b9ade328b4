/*
 * Filters the Cookie fields of media items so that a login cookie stays only where each of the
 * item's addresses may carry it. KeepLoginWhereItBelongs walks each item's cookie fields, KeptLine
 * splits a field into name=value pairs and keeps each pair by rule, and MayGoEverywhere asks
 * CookieLineFor whether the login cookie would go to all the addresses. A field left empty is
 * removed.
 */
#include "service/row_cookies.h"

#include <algorithm>

#include "extractor/format_cookies.h"
#include "text/ascii.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// True when every one of `addresses` may carry the login cookie.
bool MayGoEverywhere(const NetscapeCookie& cookie, const std::vector<std::string>& addresses, long long now) {
  FormatCookie format;
  format.name = cookie.name;
  format.value = cookie.value;
  // A cookie of one host alone belongs to that host, as one without a Domain
  // belongs to its own address.
  format.domain = cookie.subdomains ? cookie.domain : std::string();
  format.path = cookie.path;
  format.secure = cookie.secure;
  if (cookie.expires != 0) format.expires = cookie.expires;
  return !CookieLineFor({format}, addresses, cookie.domain, now).empty();
}

std::string KeptLine(std::string_view line, const MediaItem& item, const std::vector<NetscapeCookie>& login,
                     long long now) {
  std::vector<std::string> addresses;
  if (!item.url.empty()) addresses.push_back(item.url);
  if (!item.manifestUrl.empty()) addresses.push_back(item.manifestUrl);
  addresses.insert(addresses.end(), item.fragments.begin(), item.fragments.end());
  // The first address decides the item's own host; oneHost holds only when every address shares
  // it, and it is false when there are no addresses.
  const std::string ownHost = CookieHostOf(addresses.empty() ? std::string() : addresses.front());
  const bool oneHost = !ownHost.empty() && std::all_of(addresses.begin(), addresses.end(), [&](const std::string& a) {
    return CookieHostOf(a) == ownHost;
  });
  std::string kept;
  while (!line.empty()) {
    const std::size_t end = line.find(';');
    const std::string_view pair = Trimmed(line.substr(0, end));
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    const std::string_view name = Trimmed(pair.substr(0, equals));
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : Trimmed(pair.substr(equals + 1));
    bool ofLogin = false;
    bool goes = false;
    for (const NetscapeCookie& cookie : login) {
      // A pair counts as login when its name and value match a login cookie; among several
      // matches, one that may go everywhere is enough.
      if (cookie.name != name || cookie.value != value) continue;
      ofLogin = true;
      goes = goes || MayGoEverywhere(cookie, addresses, now);
    }
    // A login pair is kept only if it may go to every address; any other pair is kept only when
    // all the item's addresses are on one host.
    if (ofLogin ? !goes : !oneHost) continue;
    if (!kept.empty()) kept += "; ";
    kept += pair;
  }
  return kept;
}

}  // namespace

void KeepLoginWhereItBelongs(std::vector<MediaItem>& items, const std::vector<NetscapeCookie>& login, long long now) {
  for (MediaItem& item : items) {
    for (auto field = item.headers.begin(); field != item.headers.end();) {
      if (AsciiLowerText(field->name) != "cookie") {
        ++field;
        continue;
      }
      field->value = KeptLine(field->value, item, login, now);
      // erase returns the next field, so the loop neither skips nor revisits one.
      field = field->value.empty() ? item.headers.erase(field) : field + 1;
    }
  }
}
