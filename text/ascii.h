// ASCII case rules for protocol text (header names, schemes, extensions):
// only the letters A-Z and a-z are folded, every other byte stays as it is.
// For GBK text see LowerText and FragmentAt, which step over double-byte
// characters.
#pragma once

#include <string>
#include <string_view>

// `c` as a lower-case letter when it is one of A-Z; otherwise `c`.
char AsciiLower(char c);

// `text` with A-Z written as a-z.
std::string AsciiLowerText(std::string_view text);

// True when `text` begins with `prefix`, letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// True when `line` is a header line "Name:..." whose name is `name`, letters
// compared without case.
bool IsHeaderNamed(std::string_view line, std::string_view name);
