/*
 * Builds file names for downloads. The extension comes from the address's last path segment, else
 * from a small Content-Type table, else kDefaultExtension. A GBK title is converted to UTF-8,
 * cleaned, joined with a zero-padded part number, and cut to kLongestPartName bytes on a UTF-8
 * character boundary. SafeFileName applies the same cleaning and cutting to a whole name.
 * FreeFileName appends " (N)" before the extension until the caller's check, or the file system,
 * reports the name free.
 */
#include "queue/file_names.h"

#include <cstdio>

#include "text/ascii.h"
#include "text/code_page.h"

namespace {

// Plain ASCII ranges, so no byte of a multi-byte UTF-8 character ever counts as a letter or digit.
bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The length of the longest prefix of UTF-8 `text` of at most `limit` bytes
// that ends on a character boundary.
std::size_t CutOnCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[limit] exists because size > limit here; stepping back over continuation bytes (10xxxxxx)
  // leaves out the whole character that would be split. For two three-byte characters and limit 4,
  // byte 4 is a continuation byte and byte 3 a lead byte, so the cut is 3.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Drops "/", control bytes and DEL, then leading dots and spaces, then
// trailing spaces.
std::string Clean(std::string_view text) {
  std::string clean;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A slash becomes "_" rather than vanishing, so "a/b" gives "a_b" and "../a" gives ".._a".
    if (c == '/') {
      clean += '_';
    } else if (byte >= 0x20 && byte != 0x7F) {
      // Bytes 0x80 and above pass untouched, which keeps multi-byte UTF-8 characters whole.
      clean += c;
    }
  }
  // Dots and spaces are stripped from the front together, so ".." or " . " leave nothing and the
  // caller substitutes a number or "_".
  const std::size_t first = clean.find_first_not_of(". ");
  if (first == std::string::npos) return std::string();
  clean.erase(0, first);
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

// `stem` cut so that stem + tail fits in kLongestPartName bytes.
std::string Fit(std::string stem, std::string_view tail) {
  // Room is zero when the tail alone fills the limit, and the stem then disappears; " - 07.mp4" is
  // 9 bytes, leaving 231 - 9 = 222.
  const std::size_t room = tail.size() >= kLongestPartName ? 0 : kLongestPartName - tail.size();
  stem.resize(CutOnCharacter(stem, room));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // Trailing spaces exposed by the cut were just removed, so the tail never follows a space.
  return stem + std::string(tail);
}

}  // namespace

std::string ExtensionOfAddress(std::string_view address) {
  // Query and fragment go first, so "a.MP4?x=1.flv#y" yields ".mp4", not ".flv".
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  const std::size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t slash = path.find('/', scheme + 3);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  path = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  const std::string_view extension = path.substr(dot + 1);
  // One to five ASCII letters or digits; "a.toolong" or "a.b-c" give no extension.
  if (extension.empty() || extension.size() > 5) return std::string();
  std::string lower = ".";
  for (char c : extension) {
    if (!IsAlnum(c)) return std::string();
    lower += AsciiLower(c);
  }
  return lower;
}

std::string ExtensionOfType(std::string_view contentType) {
  std::string type;
  // Parameters after ";" and all spaces and tabs are dropped before lowering: "video/x-flv;
  // charset=x" becomes "video/x-flv".
  for (char c : contentType.substr(0, contentType.find(';'))) {
    if (c != ' ' && c != '\t') type += AsciiLower(c);
  }
  struct Known {
    std::string_view type;
    std::string_view extension;
  };
  static constexpr Known kKnown[] = {
      {"video/mp4", ".mp4"},          {"video/x-flv", ".flv"},
      {"video/flv", ".flv"},          {"video/webm", ".webm"},
      {"video/mp2t", ".ts"},          {"video/quicktime", ".mov"},
      {"video/x-matroska", ".mkv"},   {"video/3gpp", ".3gp"},
      {"video/x-ms-wmv", ".wmv"},     {"video/x-msvideo", ".avi"},
      {"video/mpeg", ".mpg"},         {"audio/mp4", ".m4a"},
      {"audio/mpeg", ".mp3"},         {"audio/aac", ".aac"},
      {"audio/webm", ".weba"},        {"application/vnd.apple.mpegurl", ".m3u8"},
      {"application/x-mpegurl", ".m3u8"},
  };
  for (const Known& known : kKnown) {
    if (type == known.type) return std::string(known.extension);
  }
  return std::string();
}

std::string PartFileName(std::string_view gbkTitle, int partNumber, std::string_view address,
                         std::string_view contentType) {
  std::string extension = ExtensionOfAddress(address);
  if (extension.empty()) extension = ExtensionOfType(contentType);
  if (extension.empty()) extension = std::string(kDefaultExtension);
  char number[16];
  // %02d pads but never truncates: 1 gives "01", 123 gives "123"; 16 bytes hold any int.
  std::snprintf(number, sizeof number, "%02d", partNumber);
  const std::string title = Clean(GbkToUtf8(gbkTitle));
  // With no usable title there is no " - " separator: a title of ".." and part 3 give "03.mp4".
  if (title.empty()) return number + extension;
  return Fit(title, std::string(" - ") + number + extension);
}

std::string SafeFileName(std::string_view name) {
  const std::string clean = Clean(name);
  if (clean.empty()) return "_";
  const std::size_t dot = clean.rfind('.');
  // The last dot counts as an extension only within 8 bytes of the end (dot plus up to 7
  // characters); otherwise the whole name is stem.
  const std::string extension = dot == std::string::npos || clean.size() - dot > 8 ? std::string() : clean.substr(dot);
  // Extension handling matters only when cutting: 300 "x" plus ".mp4" becomes 227 "x" plus ".mp4",
  // exactly 231 bytes.
  if (clean.size() <= kLongestPartName) return clean;
  return Fit(clean.substr(0, clean.size() - extension.size()), extension);
}

Path FreeFileName(const Path& directory, std::string_view name,
                  const std::function<bool(const Path&)>& taken) {
  // An empty `taken` falls back to FileExists.
  const auto isTaken = [&](const Path& path) { return taken ? taken(path) : FileExists(path); };
  Path path = directory + std::string(name);
  if (!isTaken(path)) return path;
  const std::size_t dot = name.rfind('.');
  // With no dot, or only a leading one as in ".hidden", the whole name is the stem and the counter
  // goes at the end: "n" gives "n (2)".
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string_view extension = name.substr(stem.size());
  // Counting starts at 2 and stops only when isTaken reports a free name.
  for (int copy = 2;; ++copy) {
    path = directory + std::string(stem) + " (" + std::to_string(copy) + ")" + std::string(extension);
    if (!isTaken(path)) return path;
  }
}
