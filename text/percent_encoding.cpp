/*
 * Encodes bytes as "%XX" with capital digits, under a keep rule supplied by the caller. It also
 * decodes every well-formed escape in either case and checks whether a text could have come from
 * the encoder. Decoding and checking share EscapeAt, which decides what counts as an escape.
 */
#include "text/percent_encoding.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  // Returns -1 for a non-digit, which EscapeAt tests for.
  return -1;
}

// True when a "%XX" starts at byte `at` of `text`.
bool EscapeAt(std::string_view text, std::size_t at) {
  // The length test comes before the digits are read, so a "%" in the last two bytes is never
  // taken as an escape.
  return text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0;
}

}  // namespace

bool IsUnreservedByte(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// High nibble first: 0xD6 gives "%D6".
std::string PercentByte(unsigned char byte) { return {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}; }

std::string PercentEncode(std::string_view bytes, KeepByte keep) {
  std::string encoded;
  // The reservation is a lower bound, since each escaped byte grows to three.
  encoded.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (EscapeAt(text, i)) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits, and the loop's ++i moves past them.
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

bool IsPercentEncoded(std::string_view text, KeepByte keep) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte the rule keeps passes even if it is "%". Any other byte must start an escape, whose
    // two digits are skipped without consulting the rule.
    if (keep(static_cast<unsigned char>(text[i]))) continue;
    if (!EscapeAt(text, i)) return false;
    i += 2;
  }
  return true;
}
