/*
 * Reads and writes a link's stream attributes. AttributeAfterLink takes the tag text from linkEnd
 * up to the first ">" or line feed and returns the text between a named start and the next quote;
 * Value adds the StreamValueAllowed check. StreamAfterLink maps the known words to enums and reads
 * a track only for DASH. StreamAttributes writes the same attributes and skips defaults, so
 * reading back what it wrote gives the same LinkStream for allowed values.
 */
#include "analysis/link_stream.h"

#include <algorithm>

namespace {

// The 200-byte limit on every stream attribute value.
constexpr std::size_t kMaxValue = 200;

// The value of the stream attribute starting with `start` in the tag after
// the link; nothing when it is missing, unclosed or not allowed.
std::optional<std::string_view> Value(std::string_view page, std::size_t linkEnd, std::string_view start) {
  const std::optional<std::string_view> value = AttributeAfterLink(page, linkEnd, start);
  // A value that fails StreamValueAllowed counts as absent, so "1 2" or an empty group leaves the
  // default.
  if (!value || !StreamValueAllowed(*value)) return std::nullopt;
  return value;
}

std::string Attribute(std::string_view start, std::string_view value) {
  // A refused value writes nothing at all, not even the attribute name.
  if (!StreamValueAllowed(value)) return std::string();
  std::string attribute(start);
  attribute += value;
  attribute += '"';
  return attribute;
}

}  // namespace

bool StreamValueAllowed(std::string_view value) {
  if (value.empty() || value.size() > kMaxValue) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    // The range check rejects blanks, control bytes and every byte from 0x7F up, whether char is
    // signed or not.
    return c > ' ' && c < 0x7F && std::string_view("\"'<>&\\%").find(c) == std::string_view::npos;
  });
}

std::string StreamAttributes(const LinkStream& stream) {
  std::string attributes;
  // The kind is written first, as "dash" or "hls".
  if (stream.kind) attributes += Attribute(kStreamAttributeStart, *stream.kind == StreamKind::kDash ? "dash" : "hls");
  // A track is written only for DASH, matching the reader; an empty track fails StreamValueAllowed
  // and writes nothing.
  if (stream.kind == StreamKind::kDash) attributes += Attribute(kTrackAttributeStart, stream.track);
  // kBoth is the default and writes nothing; the reader maps only "video" and "audio".
  if (stream.role != TrackRole::kBoth) attributes += Attribute(kRoleAttributeStart, TrackRoleName(stream.role));
  // An empty group writes nothing because empty values are refused.
  attributes += Attribute(kGroupAttributeStart, stream.group);
  return attributes;
}

std::optional<std::string_view> AttributeAfterLink(std::string_view page, std::size_t linkEnd, std::string_view start) {
  // This check keeps substr from throwing when linkEnd lies past the page.
  if (linkEnd > page.size()) return std::nullopt;
  const std::string_view rest = page.substr(linkEnd);
  // With neither ">" nor "\n", min gives npos and the tag runs to the page end.
  const std::string_view tag = rest.substr(0, std::min(rest.find('>'), rest.find('\n')));
  // The whole tag is searched, so attributes may come in any order after data-headers; the first
  // match wins.
  const std::size_t at = tag.find(start);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = at + start.size();
  // The quote must lie inside the tag text, so a value left open before ">" or the line end gives
  // nothing.
  const std::size_t quote = tag.find('"', valueStart);
  if (quote == std::string_view::npos) return std::nullopt;
  return tag.substr(valueStart, quote - valueStart);
}

LinkStream StreamAfterLink(std::string_view page, std::size_t linkEnd) {
  LinkStream stream;
  if (const auto kind = Value(page, linkEnd, kStreamAttributeStart)) {
    // Unknown words such as "rtmp" leave kind empty.
    if (*kind == "hls") stream.kind = StreamKind::kHls;
    if (*kind == "dash") stream.kind = StreamKind::kDash;
  }
  // A data-track is ignored unless the kind is DASH.
  if (stream.kind == StreamKind::kDash) {
    stream.track = std::string(Value(page, linkEnd, kTrackAttributeStart).value_or(""));
  }
  if (const auto role = Value(page, linkEnd, kRoleAttributeStart)) {
    // "both" is not a known word, so it leaves the default kBoth.
    if (*role == "video") stream.role = TrackRole::kVideo;
    if (*role == "audio") stream.role = TrackRole::kAudio;
  }
  stream.group = std::string(Value(page, linkEnd, kGroupAttributeStart).value_or(""));
  return stream;
}
