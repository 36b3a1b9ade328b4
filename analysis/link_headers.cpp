/*
 * Turns the percent-encoded data-headers attribute into header lines ready to send, and turns
 * those lines back into name and value fields. HeadersAfterLink requires the attribute to begin
 * exactly at linkEnd, takes the text up to the next quote and hands it to DecodeHeaderLines.
 * DecodeHeaderLines refuses the whole value when the encoding is bad, decodes it, and passes each
 * "\n"-ended line through HeaderLine, which drops unsafe lines. SplitHeaderLines reads the
 * resulting "\r\n" lines as fields, and EncodeHeaderLines is the writing side of the attribute.
 */
#include "analysis/link_headers.h"

#include "text/percent_encoding.h"

namespace {

// The characters an HTTP header name may hold.
bool IsTokenByte(unsigned char byte) {
  if (IsUnreservedByte(byte)) return true;
  // Header name characters are the unreserved bytes plus this punctuation; a blank and ":" are not
  // among them, so "Bad Name: x" is dropped.
  return std::string_view("!#$%&'*+^`|").find(static_cast<char>(byte)) != std::string_view::npos;
}

// "Name: value\r\n" for one decoded line without its "\n"; empty when the
// line must be dropped.
Text HeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  // A colon at 0 means there is no name, and npos means there is no colon; either drops the line.
  if (colon == 0 || colon == std::string_view::npos) return Text();
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsTokenByte(static_cast<unsigned char>(line[i]))) return Text();
  }
  // The whole line is scanned, value included, so a CR or NUL anywhere drops it, as in "A: 1\rB:
  // 2"; a tab is kept.
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return Text();
  }
  Text value(line.substr(colon + 1));
  // Only leading blanks are trimmed, and ": " is always put back, so "X-Empty:" becomes "X-Empty:
  // \r\n" and "Cookie:a=1" becomes "Cookie: a=1\r\n".
  const std::size_t first = value.find_first_not_of(" \t");
  value = first == Text::npos ? Text() : value.substr(first);
  return Text(line.substr(0, colon)) + ": " + value + "\r\n";
}

}  // namespace

Text DecodeHeaderLines(std::string_view encoded) {
  // One unencoded byte or broken %XX empties the whole result, not just its line.
  if (!IsPercentEncoded(encoded, IsUnreservedByte)) return Text();
  const std::string decoded = PercentDecode(encoded);
  Text lines;
  std::size_t start = 0;
  // Only text before a "\n" is taken, so an unended last line never appears: "A: 1\nB: 2" gives
  // "A: 1\r\n" alone.
  for (std::size_t end; (end = decoded.find('\n', start)) != std::string::npos; start = end + 1) {
    lines += HeaderLine(std::string_view(decoded).substr(start, end - start));
  }
  return lines;
}

Text HeadersAfterLink(std::string_view page, std::size_t linkEnd) {
  // The size check keeps substr from throwing when linkEnd lies past the page. Anything between
  // the link and the attribute, such as class="x", gives empty.
  if (linkEnd > page.size() || page.substr(linkEnd, kHeadersAttributeStart.size()) != kHeadersAttributeStart) {
    return Text();
  }
  const std::size_t valueStart = linkEnd + kHeadersAttributeStart.size();
  // The quote search is not bounded by the line, but a value that crosses a line holds a raw line
  // feed, which DecodeHeaderLines refuses.
  const std::size_t quote = page.find('"', valueStart);
  if (quote == std::string_view::npos) return Text();
  return DecodeHeaderLines(page.substr(valueStart, quote - valueStart));
}

Text EncodeHeaderLines(std::string_view lines) { return PercentEncode(lines, IsUnreservedByte); }

HeaderFields SplitHeaderLines(std::string_view lines) {
  HeaderFields fields;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    // Unlike the decoder, an unended last line is taken whole here.
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    // Only one trailing CR is stripped; a CR left anywhere else makes the next check drop the
    // line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos || line.find('\r') != std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // Trailing blanks stay in the value, so "X:\t 2 " gives "2 ".
    fields.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return fields;
}

std::string HeaderLineText(const HeaderField& field) { return field.name + ": " + field.value; }
