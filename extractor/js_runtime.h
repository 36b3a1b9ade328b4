// The JavaScript runtime that newer extractor releases need for some sites:
// which programs count, from which version, and the one this machine has.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsRuntime {
  std::string name;     // "deno", "node", "bun", "quickjs"
  std::string program;  // as found: a name on PATH
  std::string version;  // as it reported it
};

// The runtime `name` ("deno", "node", "bun", "quickjs") when `output` (what
// its version question printed) names a version the extractor supports:
// deno 2, node 20, bun 1.0.31, QuickJS 2023-12-9 (QuickJS-ng any); nothing
// otherwise.
std::optional<JsRuntime> ReadJsRuntime(std::string_view name, std::string_view output);

// Releases from this version on need a runtime (and leave all but deno off
// unless told).
inline constexpr std::string_view kFirstVersionNeedingJsRuntime = "2025.11.12";

// True when the extractor's `version` is one that needs a runtime.
bool NeedsJsRuntime(std::string_view extractorVersion);

// The extractor's arguments that make it use `runtime` (none for deno, which
// it uses by itself).
std::vector<std::string> JsRuntimeArguments(const JsRuntime& runtime);

// Runs `program` with `arguments` and gives what it printed on standard
// output and error; nothing when it could not run.
using VersionAsker = std::function<std::optional<std::string>(const std::vector<std::string>& command)>;

// Asks each runtime on PATH in turn (deno, node, bun, qjs) and gives the first
// that is supported; nothing when none is.
std::optional<JsRuntime> FindJsRuntime(const VersionAsker& ask);

// The VersionAsker that runs the program (at most a few seconds).
std::optional<std::string> AskProgram(const std::vector<std::string>& command);
