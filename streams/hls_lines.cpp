/*
 * Splits an HLS playlist into trimmed, non-empty lines and picks apart tag lines: the tag name,
 * the text after the colon, and a comma-separated list of name=value attributes. The returned
 * views point into the caller's text, which must outlive them. HlsAttributes copies its names and
 * values into owned strings.
 */
#include "streams/hls_lines.h"

namespace {

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

}  // namespace

std::optional<std::vector<std::string_view>> HlsLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Text that does not begin with the "#EXTM3U" header is not read as a playlist at all.
  if (!text.starts_with("#EXTM3U")) return std::nullopt;
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(at, end - at));
    // Blank lines are dropped, and "\r\n" endings lose their "\r" in Trimmed.
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

HlsAttributes::HlsAttributes(std::string_view tagLine) {
  const std::size_t colon = tagLine.find(':');
  // Without a colon, the whole line is scanned for attributes.
  std::string_view rest = colon == std::string_view::npos ? tagLine : tagLine.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    const std::string_view name = Trimmed(rest.substr(0, equals));
    rest.remove_prefix(equals + 1);
    std::string_view value;
    // A quoted value runs to the next quote, commas included, and anything between that quote and
    // the next comma is dropped. An unclosed quote takes the rest of the line. CODECS="a,b",X=1
    // gives CODECS with a,b and X with 1.
    if (!rest.empty() && rest.front() == '"') {
      const std::size_t close = rest.find('"', 1);
      value = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
      const std::size_t comma = rest.find(',');
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    } else {
      const std::size_t comma = rest.find(',');
      value = Trimmed(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    // A name may follow a comma and blanks; anything with a blank inside is no name.
    if (!name.empty() && name.find_first_of(" \t\"") == std::string_view::npos) {
      pairs_.emplace_back(std::string(name), std::string(value));
    }
  }
}

// The first pair with that name wins, so a repeated name keeps its first value. A missing name and
// an empty value both give "", which Has tells apart.
std::string HlsAttributes::Get(std::string_view name) const {
  for (const auto& [key, value] : pairs_) {
    if (key == name) return value;
  }
  return std::string();
}

bool HlsAttributes::Has(std::string_view name) const {
  for (const auto& pair : pairs_) {
    if (pair.first == name) return true;
  }
  return false;
}

bool IsHlsTag(std::string_view line, std::string_view tag) {
  // The tag must be followed by ':' or end the line, so "#EXT-X-KEY" does not match "#EXT-X-KEYS".
  return line.starts_with(tag) && (line.size() == tag.size() || line[tag.size()] == ':');
}

std::string_view HlsTagValue(std::string_view line) {
  const std::size_t colon = line.find(':');
  // Empty when the line has no colon.
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}
