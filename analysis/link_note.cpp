/*
 * Writes and reads the data-note attribute. NoteAttribute turns control bytes into blanks,
 * percent-encodes the words and wraps them in the attribute. NoteAfterLink finds the attribute
 * anywhere in the tag through AttributeAfterLink, refuses bad encoding or overlong words, and
 * blanks control bytes again after decoding.
 */
#include "analysis/link_note.h"

#include <optional>

#include "analysis/link_stream.h"
#include "text/percent_encoding.h"

namespace {

std::string WithoutControlBytes(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

std::string NoteAttribute(std::string_view note) {
  // The length limit applies to the raw bytes before any encoding.
  if (note.empty() || note.size() > kMaxNoteBytes) return std::string();
  return std::string(kNoteAttributeStart) + PercentEncode(WithoutControlBytes(std::string(note)), IsUnreservedByte) +
         "\"";
}

Text NoteAfterLink(std::string_view page, std::size_t linkEnd) {
  const std::optional<std::string_view> encoded = AttributeAfterLink(page, linkEnd, kNoteAttributeStart);
  if (!encoded || !IsPercentEncoded(*encoded, IsUnreservedByte)) return Text();
  std::string note = PercentDecode(*encoded);
  // The limit is checked after decoding, so it counts GBK bytes, not the three characters of each
  // %XX.
  if (note.size() > kMaxNoteBytes) return Text();
  return WithoutControlBytes(std::move(note));
}
