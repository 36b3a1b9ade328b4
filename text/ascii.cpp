/*
 * Byte-wise ASCII case folding, plus case-blind prefix and header-name tests, all built on
 * AsciiLower so bytes outside A-Z never change.
 */
#include "text/ascii.h"

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

bool IsHeaderNamed(std::string_view line, std::string_view name) {
  // Checking the size first keeps line[name.size()] in bounds and requires a colon right after the
  // name, so "Referer-Policy: x" does not count as "Referer".
  return line.size() > name.size() && line[name.size()] == ':' && StartsWithNoCase(line, name);
}
