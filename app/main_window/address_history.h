// The analysed addresses the address box offers again, newest first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How many addresses the history keeps.
inline constexpr std::size_t kHistoryLength = 50;

// `history` with `address` put first: an earlier copy of it goes, and the
// list is cut to kHistoryLength. An address of nothing but blanks leaves
// `history` as it is.
std::vector<std::string> WithAnalysedAddress(std::vector<std::string> history, const std::string& address);
