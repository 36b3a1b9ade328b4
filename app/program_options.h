// The command line of the windowed program: only which service to ask.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kProgramUsage =
    "usage: polvane [--service http://HOST[:PORT]]\n"
    "  --service URL   ask this parsing service instead of starting the program's own\n";

struct ProgramOptions {
  std::string queryPrefix;     // the query address before the encoded page address
  bool serviceGiven = false;   // false: the program's own service at the usual address
  bool help = false;
};

// Reads the arguments (without the program name). Empty optional with `error`
// set on a usage error.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& arguments, std::string& error);
