/*
 * Reads HLS playlist text line by line once it starts with #EXTM3U. Tag lines set flags or add the
 * EXT-X-MAP address, and every other non-empty line is resolved against the playlist's own
 * address. A STREAM-INF tag marks the next address line as a variant and carries its BANDWIDTH, so
 * the variant state spans two lines. Media addresses are appended unless they repeat the one just
 * before. Everything gathered as segments is dropped once the playlist turns out to be a master.
 */
#include "service/hls_playlist.h"

#include "streams/address_resolve.h"

#include <cctype>
#include <cstdlib>

namespace {

// Strips trailing carriage returns, spaces and tabs, so CRLF text reads like LF text, and strips
// leading spaces and tabs.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// The value of ATTRIBUTE= in a tag's attribute list, quotes removed.
std::string Attribute(std::string_view tag, std::string_view name) {
  // Scanning starts after the tag's colon. Each pass reads one KEY=VALUE pair and leaves `at` on
  // the comma that ends it, or on npos, which ends the loop.
  std::size_t at = tag.find(':');
  while (at != std::string_view::npos && at < tag.size()) {
    ++at;
    const std::size_t equals = tag.find('=', at);
    if (equals == std::string_view::npos) break;
    const std::string_view key = Trimmed(tag.substr(at, equals - at));
    std::size_t end;
    std::string_view value;
    // A quoted value runs to the next quote, so commas inside it (as in CODECS="a,b") do not split
    // the list. An unclosed quote takes the rest of the tag.
    if (equals + 1 < tag.size() && tag[equals + 1] == '"') {
      const std::size_t close = tag.find('"', equals + 2);
      value = tag.substr(equals + 2, close == std::string_view::npos ? tag.npos : close - equals - 2);
      end = close == std::string_view::npos ? tag.size() : tag.find(',', close);
    } else {
      end = tag.find(',', equals);
      value = tag.substr(equals + 1, end == std::string_view::npos ? tag.npos : end - equals - 1);
    }
    // Keys compare exactly, case included. The first match wins, and a missing key gives an empty
    // string.
    if (key == name) return std::string(value);
    at = end;
  }
  return std::string();
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

HlsPlaylist ReadHlsPlaylist(std::string_view text, std::string_view address) {
  HlsPlaylist playlist;
  // Three marker bytes at the very start are skipped so that they do not hide the #EXTM3U check.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!StartsWith(text, "#EXTM3U")) return playlist;
  playlist.valid = true;
  bool nextIsVariant = false;
  long long variantBandwidth = -1;
  long long bestBandwidth = -1;
  std::string previous;
  std::size_t at = 0;
  // `<=` lets a last line without a newline still be read. A missing newline sets `at` past the
  // end, which stops the loop.
  while (at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = Trimmed(text.substr(at, end == std::string_view::npos ? text.npos : end - at));
    at = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (StartsWith(line, "#EXT-X-STREAM-INF:")) {
        playlist.master = true;
        nextIsVariant = true;
        // A missing BANDWIDTH reads as 0, which still beats the starting -1, so such a variant can
        // be chosen.
        variantBandwidth = std::atoll(Attribute(line, "BANDWIDTH").c_str());
      } else if (StartsWith(line, "#EXT-X-KEY:")) {
        const std::string method = Attribute(line, "METHOD");
        if (!method.empty() && method != "NONE") playlist.encrypted = true;
      } else if (StartsWith(line, "#EXT-X-MAP:")) {
        const std::string uri = Attribute(line, "URI");
        if (!uri.empty()) playlist.segments.push_back(ResolveAddress(address, uri));
      }
      continue;
    }
    std::string resolved = ResolveAddress(address, line);
    if (nextIsVariant) {
      // Strict > keeps the first of equal bandwidths. For 800000, 2400000, 2400000 the first
      // 2400000 is kept.
      if (variantBandwidth > bestBandwidth) {
        bestBandwidth = variantBandwidth;
        playlist.bestVariant = std::move(resolved);
      }
      nextIsVariant = false;
    } else if (!playlist.master && resolved != previous) {
      previous = resolved;
      playlist.segments.push_back(std::move(resolved));
    }
  }
  // For a master, this drops addresses read before the first STREAM-INF and any EXT-X-MAP address.
  if (playlist.master) playlist.segments.clear();
  return playlist;
}
