/*
 * Turns a list of URIs, one per line, into local file paths. LocalPathsFromUriList splits the text
 * at "\n", trims each line's end, and skips blank lines and "#" lines. It passes the rest to
 * PathOfUri, which accepts only file: URIs whose host is empty or localhost, cuts any query or
 * fragment, and percent-decodes what remains. Lines that yield no path are dropped without a
 * trace.
 */
#include "merge/uri_list.h"

#include "text/ascii.h"
#include "text/percent_encoding.h"

namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kLocalHost = "localhost";

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line;
}

// The decoded path of one line; empty when the line names no local file.
Path PathOfUri(std::string_view uri) {
  if (!StartsWithNoCase(uri, kFileScheme)) return Path();
  uri.remove_prefix(kFileScheme.size());
  if (uri.starts_with("//")) {
    uri.remove_prefix(2);
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return Path();
    const std::string_view host = uri.substr(0, slash);
    // The length is compared too, so a host such as "localhostx" is not taken for localhost.
    const bool localHost = host.size() == kLocalHost.size() && StartsWithNoCase(host, kLocalHost);
    if (!host.empty() && !localHost) return Path();
    uri.remove_prefix(slash);
  }
  if (!uri.starts_with('/')) return Path();
  uri = uri.substr(0, uri.find_first_of("?#"));

  // A zero byte, raw or encoded, would cut the name short where it is opened.
  Path path = PercentDecode(uri);
  return path.find('\0') == Path::npos ? path : Path();
}

}  // namespace

std::vector<Path> LocalPathsFromUriList(std::string_view uriList) {
  std::vector<Path> paths;
  while (!uriList.empty()) {
    const std::size_t end = uriList.find('\n');
    const std::string_view line = TrimLineEnd(uriList.substr(0, end));
    // When no "\n" is left, the whole rest is consumed, so a last line counts even without a line
    // end.
    uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    Path path = PathOfUri(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}
