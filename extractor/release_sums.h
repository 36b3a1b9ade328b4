// The checksums of a release: its SHA2-256SUMS list and SHA-256 itself.
#pragma once

#include <string>
#include <string_view>

// The SHA-256 (64 lower-case hex digits) that the list gives for the file
// `name`. The list has one file a line: the hex digits, a blank, then a blank
// or "*", then the name. Empty when the name is not listed or its line is not
// in that form.
std::string ReleaseSum(std::string_view list, std::string_view name);

// The SHA-256 of `bytes` as 64 lower-case hex digits; empty when the hash
// could not be made.
std::string Sha256Hex(std::string_view bytes);
