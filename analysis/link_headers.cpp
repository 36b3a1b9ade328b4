#include "analysis/link_headers.h"

namespace {

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The characters an HTTP header name may hold.
bool IsTokenByte(unsigned char byte) {
  if (IsUnreserved(byte)) return true;
  return std::string_view("!#$%&'*+^`|").find(static_cast<char>(byte)) != std::string_view::npos;
}

// "Name: value\r\n" for one decoded line without its "\n"; empty when the
// line must be dropped.
Text HeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return Text();
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsTokenByte(static_cast<unsigned char>(line[i]))) return Text();
  }
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return Text();
  }
  Text value(line.substr(colon + 1));
  const std::size_t first = value.find_first_not_of(" \t");
  value = first == Text::npos ? Text() : value.substr(first);
  return Text(line.substr(0, colon)) + ": " + value + "\r\n";
}

}  // namespace

Text DecodeHeaderLines(std::string_view encoded) {
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(encoded[i]);
    if (IsUnreserved(byte)) {
      decoded += encoded[i];
      continue;
    }
    if (encoded[i] != '%' || i + 2 >= encoded.size()) return Text();
    const int high = HexValue(encoded[i + 1]);
    const int low = HexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return Text();
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  Text lines;
  std::size_t start = 0;
  for (std::size_t end; (end = decoded.find('\n', start)) != std::string::npos; start = end + 1) {
    lines += HeaderLine(std::string_view(decoded).substr(start, end - start));
  }
  return lines;
}

Text HeadersAfterLink(std::string_view page, std::size_t linkEnd) {
  if (linkEnd > page.size() || page.substr(linkEnd, kHeadersAttributeStart.size()) != kHeadersAttributeStart) {
    return Text();
  }
  const std::size_t valueStart = linkEnd + kHeadersAttributeStart.size();
  const std::size_t quote = page.find('"', valueStart);
  if (quote == std::string_view::npos) return Text();
  return DecodeHeaderLines(page.substr(valueStart, quote - valueStart));
}

Text EncodeHeaderLines(std::string_view lines) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  for (char c : lines) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}
