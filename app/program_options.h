// The command line of the windowed program: which service to ask, and an
// address to analyze at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kProgramUsage =
    "usage: polvane [--service http://HOST[:PORT] [--token FILE]] [ADDRESS]\n"
    "  ADDRESS         a page address: put into the address box and analyzed at once\n"
    "  --service URL   ask this parsing service instead of starting the program's own\n"
    "  --token FILE    send the first line of FILE to that service as its token\n"
    "  --help          print this and end\n";

struct ProgramOptions {
  std::string queryPrefix;     // the query address before the encoded page address
  bool serviceGiven = false;   // false: the program's own service at the usual address
  std::string tokenFile;       // not empty: the file holding the given service's token
  bool help = false;
  std::string address;         // the page address to analyze at start; empty for none
};

// Reads the arguments (without the program name). Empty optional with `error`
// set on a usage error.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& arguments, std::string& error);
