// The request headers the answer page may give for a link: an attribute
// ` data-headers="ENC"` right after the link's closing delimiter in the same
// tag, where ENC is the header lines "Name: value\n" in GBK with every byte
// outside A-Z a-z 0-9 - . _ ~ written as %XX.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// One request header of a link: UTF-8 in the service, GBK in the program.
struct HeaderField {
  std::string name;
  std::string value;

  bool operator==(const HeaderField&) const = default;
};
using HeaderFields = std::vector<HeaderField>;

// What stands between the link's end delimiter and the attribute's value.
inline constexpr std::string_view kHeadersAttributeStart = " data-headers=\"";

// The header lines of an attribute value ENC (without its quotes), each as
// "Name: value\r\n", ready to be sent. Empty when ENC is malformed (a byte
// that must have been encoded, a broken %XX). A line that holds a carriage
// return or another control byte, that has no name of token characters before
// its ":", or that lacks its final "\n" is dropped, so no line can carry a
// second header or end the head early.
Text DecodeHeaderLines(std::string_view encoded);

// The header lines of the tag whose link delimiter ends at byte `linkEnd` of
// `page`: the decoded attribute when the page holds kHeadersAttributeStart
// there followed by a value and its closing quote on the same line; else empty.
Text HeadersAfterLink(std::string_view page, std::size_t linkEnd);

// The attribute value for `lines` ("Name: value\n" each): every byte outside
// A-Z a-z 0-9 - . _ ~ as %XX with capital hex digits.
Text EncodeHeaderLines(std::string_view lines);

// The header lines of a link ("Name: value\r\n" each, as DecodeHeaderLines
// gives them; a line may also end at a lone "\n") as fields: the name before
// the first ":" and the value after it without its leading blanks. A line
// with no name before a colon, with no colon, or with a carriage return left
// inside is left out.
HeaderFields SplitHeaderLines(std::string_view lines);

// "Name: value", the line of one field without its end.
std::string HeaderLineText(const HeaderField& field);
