/*
 * Resolves a reference found in a playlist or manifest against the address it came from.
 * ResolveAddress drops fragments, returns references that carry their own scheme unchanged, then
 * splits the base into origin (scheme and authority), path and query. It builds the result from
 * the origin, a merged path passed through RemoveDotSegments, and the reference's own query.
 */
#include "streams/address_resolve.h"

#include <cctype>
#include <vector>

namespace {

// A scheme is a letter, then letters, digits, '+', '-' or '.' up to the first colon; in "v/x:y.ts"
// a '/' comes first, so the reference counts as a path.
bool HasScheme(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = reference[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// RFC 3986 5.2.4.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  const bool absolute = !path.empty() && path.front() == '/';
  std::size_t at = absolute ? 1 : 0;
  bool trailingSlash = false;
  // Looping while at <= size gives a path ending in '/' one final empty segment: "/a/b/" keeps
  // "a", "b" and "", and joining them restores the trailing slash.
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::string_view segment = path.substr(at, slash == std::string_view::npos ? path.npos : slash - at);
    const bool last = slash == std::string_view::npos;
    // A final "." or ".." sets trailingSlash, so "/a/b/.." becomes "/a/" rather than "/a".
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      // A ".." with nothing kept is dropped, so the path never climbs above the root:
      // "/../../1.ts" becomes "/1.ts".
      if (!kept.empty()) kept.pop_back();
      trailingSlash = last;
    } else {
      kept.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    at = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  // Skipped when the last kept segment is empty, because the join already ended the result with
  // '/'.
  if (trailingSlash && !kept.empty() && !kept.back().empty()) result += '/';
  return result;
}

std::string_view WithoutFragment(std::string_view text) { return text.substr(0, text.find('#')); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string ResolveAddress(std::string_view base, std::string_view reference) {
  reference = WithoutFragment(reference);
  base = WithoutFragment(base);
  if (HasScheme(reference)) return std::string(reference);
  const std::size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(reference);
  const std::string_view scheme = base.substr(0, schemeEnd);
  if (StartsWith(reference, "//")) return std::string(scheme) + ":" + std::string(reference);
  const std::size_t authorityEnd = base.find_first_of("/?", schemeEnd + 3);
  const std::string_view origin = base.substr(0, authorityEnd);
  const std::string_view rest = authorityEnd == std::string_view::npos ? std::string_view() : base.substr(authorityEnd);
  const std::size_t query = rest.find('?');
  const std::string_view basePath = rest.substr(0, query);
  // An empty reference gives the base with its query, minus any fragment.
  if (reference.empty()) return std::string(base);
  if (StartsWith(reference, "?")) return std::string(origin) + std::string(basePath) + std::string(reference);
  const std::size_t referenceQuery = reference.find('?');
  const std::string_view referencePath = reference.substr(0, referenceQuery);
  const std::string_view referenceTail =
      referenceQuery == std::string_view::npos ? std::string_view() : reference.substr(referenceQuery);
  std::string merged;
  if (StartsWith(referencePath, "/")) {
    merged = std::string(referencePath);
  } else if (basePath.empty()) {
    merged = '/';
    merged += referencePath;
  } else {
    merged = std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(referencePath);
  }
  // The query is appended after dot removal, so dots inside it are left alone.
  return std::string(origin) + RemoveDotSegments(merged) + std::string(referenceTail);
}
