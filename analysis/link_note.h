// What a link holds, in words for the user: an attribute ` data-note="ENC"`
// in the link's tag after its closing delimiter (after data-headers, when the
// tag has them), where ENC is the words in GBK with every byte outside
// A-Z a-z 0-9 - . _ ~ written as %XX. The link and title extraction never
// reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text.h"

inline constexpr std::string_view kNoteAttributeStart = " data-note=\"";

// The most bytes a note holds, in GBK.
inline constexpr std::size_t kMaxNoteBytes = 200;

// The attribute for the GBK words `note`, ready to follow the link's headers;
// empty when `note` is empty or longer than kMaxNoteBytes. Control bytes
// become blanks.
std::string NoteAttribute(std::string_view note);

// The words of the tag whose link delimiter ends at byte `linkEnd` of `page`,
// read up to the tag's ">" on the same line; control bytes become blanks.
// Empty when the tag has no note, or a malformed one (a byte that must have
// been encoded, an unclosed value, more than kMaxNoteBytes).
Text NoteAfterLink(std::string_view page, std::size_t linkEnd);
