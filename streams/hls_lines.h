// The lines and tag attribute lists of an HLS playlist.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The playlist's lines without line ends and surrounding blanks, empty ones
// left out, in order; nothing when the text (after a UTF-8 byte order mark)
// does not start with "#EXTM3U". The views point into `text`.
std::optional<std::vector<std::string_view>> HlsLines(std::string_view text);

// An attribute list: NAME=VALUE pairs separated by commas, where a value is
// either up to the next comma or a quoted string (commas inside kept).
class HlsAttributes {
 public:
  // Reads the list after the tag's ":" in `tagLine` (the whole line may be
  // given). Malformed pairs are skipped.
  explicit HlsAttributes(std::string_view tagLine);

  // The value of `name` (quotes removed); empty when it is missing.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// True when `line` is the tag `tag` ("#EXTINF"), alone or followed by ":".
bool IsHlsTag(std::string_view line, std::string_view tag);

// What follows "TAG:" in a tag line; empty when there is no ":".
std::string_view HlsTagValue(std::string_view line);
