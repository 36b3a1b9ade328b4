/*
 * Builds short texts, treating each byte as one character. It covers left, right and middle cuts
 * with a 1-based start, runs of spaces, a single byte, capital hexadecimal and decimal numbers,
 * and two GBK flag words. A count of zero or less gives empty text rather than an error.
 */
#include "text/text_build.h"

#include <algorithm>
#include <cstdio>

Text LeftText(std::string_view text, int n) {
  if (n <= 0) return Text();
  // A count longer than the text is clamped by substr.
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text RightText(std::string_view text, int n) {
  if (n <= 0) return Text();
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
  return Text(text.substr(text.size() - count));
}

Text MidText(std::string_view text, int start, int n) {
  // A start past the end gives empty text; a count running past the end is clamped.
  if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) return Text();
  return Text(text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

Text BlankText(int n) {
  if (n < 1) return Text();
  return Text(static_cast<std::size_t>(n), ' ');
}

Text CharText(int byte) {
  // Only the low byte is used, so 0x141 gives "A"; a zero low byte gives empty text.
  if ((byte & 0xFF) == 0) return Text();
  return Text(1, static_cast<char>(byte & 0xFF));
}

Text HexText(std::int32_t value) {
  char digits[16];
  // The value is printed as unsigned, so -1 gives "FFFFFFFF"; 16 bytes hold the 8 digits and the
  // terminator.
  std::snprintf(digits, sizeof digits, "%X", static_cast<std::uint32_t>(value));
  return Text(digits);
}

Text NumberText(std::int32_t value) { return std::to_string(value); }

// "真" and "假" in GBK: words of the fetch record, compared byte for byte.
Text FlagText(bool value) { return value ? Text("\xD5\xE6") : Text("\xBC\xD9"); }
