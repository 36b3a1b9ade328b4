// Telling a web address in a text that arrives from outside the address box:
// a dropped text or a copied one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The http or https address that `text` is, its surrounding blanks left out;
// nothing when the text is anything else (another scheme, no host, words
// around the address, several lines). The scheme's letters may be of either
// case.
std::optional<std::string> WebAddressIn(std::string_view text);
