// Percent-encoding: a byte written as "%" and two hexadecimal digits. Which
// bytes stay as they are depends on where the text goes, so the encoder is
// given that rule; decoding is the same everywhere.
#pragma once

#include <string>
#include <string_view>

// A rule for the bytes that stay as they are.
using KeepByte = bool (*)(unsigned char byte);

// A-Z a-z 0-9 - . _ ~, the bytes an address never needs to encode.
bool IsUnreservedByte(unsigned char byte);

// Every byte of `bytes` for which `keep` is false as "%XX", capital hex
// digits; the others as they are.
std::string PercentEncode(std::string_view bytes, KeepByte keep);

// "%XX" for one byte, capital hex digits.
std::string PercentByte(unsigned char byte);

// `text` with every "%" followed by two hex digits (either case) turned into
// its byte; anything else, a "%" without two digits included, as it is.
std::string PercentDecode(std::string_view text);

// True when every byte of `text` is either kept by `keep` or the "%" of a
// "%XX": the text is exactly what PercentEncode could have written.
bool IsPercentEncoded(std::string_view text, KeepByte keep);
