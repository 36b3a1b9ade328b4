// Asking an extractor program for its version: whether it starts at all.
#pragma once

#include <functional>
#include <string>

struct ExtractorProbe {
  bool started = false;  // it ran and printed a version
  std::string version;   // as printed, when started
  std::string why;       // when not started: why, in English, with its own last error line
  bool absent = false;   // not started because there is no such program
};

// How long a program may take to print its version.
inline constexpr int kProbeTimeLimitMs = 30000;

// Runs `program --version` (searched on PATH when it has no "/") through
// RunExtractor. Started only when it exits with 0 and its first line is a
// version (see VersionNumbers).
ExtractorProbe ProbeExtractor(const std::string& program);

// ProbeExtractor, or a stand-in in tests.
using ExtractorProber = std::function<ExtractorProbe(const std::string& program)>;
