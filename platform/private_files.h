// Where the program finds the files that belong to it alone (the download
// module, helpers), run from its build folder or from an installed tree.
#pragma once

#include <string_view>

#include "platform/system.h"

// The folder, below an installation's prefix, that holds the program's
// private files: P/lib/polvane beside the programs in P/bin.
inline constexpr std::string_view kPrivateFolder = "lib/polvane";

// The private file `name` for the program whose executable lies in
// `executableDirectory`: the file beside the executable when it is there (the
// build folder), else the one in ../lib/polvane/ (an installed tree). When
// neither exists, the path beside the executable, so that a failure names it.
Path PrivateFilePath(const Path& executableDirectory, std::string_view name);
