#include "analysis/link_note.h"

#include <algorithm>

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
  if (note.empty() || note.size() > kMaxNoteBytes) return std::string();
  return std::string(kNoteAttributeStart) + PercentEncode(WithoutControlBytes(std::string(note)), IsUnreservedByte) +
         "\"";
}

Text NoteAfterLink(std::string_view page, std::size_t linkEnd) {
  if (linkEnd > page.size()) return Text();
  const std::string_view rest = page.substr(linkEnd);
  const std::string_view tag = rest.substr(0, std::min(rest.find('>'), rest.find('\n')));
  const std::size_t at = tag.find(kNoteAttributeStart);
  if (at == std::string_view::npos) return Text();
  const std::size_t valueStart = at + kNoteAttributeStart.size();
  const std::size_t quote = tag.find('"', valueStart);
  if (quote == std::string_view::npos) return Text();
  const std::string_view encoded = tag.substr(valueStart, quote - valueStart);
  if (!IsPercentEncoded(encoded, IsUnreservedByte)) return Text();
  std::string note = PercentDecode(encoded);
  if (note.size() > kMaxNoteBytes) return Text();
  return WithoutControlBytes(std::move(note));
}
