// Putting parts of a video in the order of the numbers in their names, so
// that "视频 - 2.flv" comes before "视频 - 10.flv".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

// The last run of decimal digits in the file's name, the folders and the
// extension (what follows the name's last ".") left out, without leading
// zeros ("0" for zeros only); nothing when the name has no digit. The digits
// are kept as text, so a number of any length is ordered right.
std::optional<std::string> LastNumberInName(std::string_view path);

// The order of the paths by LastNumberInName, smaller numbers first: the
// indices of `paths` in their new order. Names without a number come after
// all numbered ones; paths with equal numbers, and those without one, keep
// their order among themselves.
std::vector<std::size_t> PartNumberOrder(std::span<const Path> paths);
