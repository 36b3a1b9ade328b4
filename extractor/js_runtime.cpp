#include "extractor/js_runtime.h"

#include "extractor/extractor_run.h"
#include "extractor/extractor_version.h"

namespace {

constexpr int kAskTimeLimitMs = 10000;

// The numbers of a version such as "2.1.4", "v20.11.0" or "2024-01-13"
// (leading "v" dropped, "-" read as "."), cut at the first character that
// is neither a digit nor a separator.
std::string Normalized(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::string version;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      version.push_back(c);
    } else if (c == '.' || c == '-') {
      version.push_back('.');
    } else {
      break;
    }
  }
  while (!version.empty() && version.back() == '.') version.pop_back();
  return version;
}

// The word after `marker` in `output`, or empty.
std::string_view WordAfter(std::string_view output, std::string_view marker) {
  const std::size_t at = output.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = output.substr(at + marker.size());
  return rest.substr(0, rest.find_first_of(" \t\r\n"));
}

std::optional<JsRuntime> Supported(std::string_view name, std::string_view program, std::string_view word,
                                   std::string_view lowest) {
  const std::string version = Normalized(word);
  if (version.empty() || CompareVersions(version, lowest) < 0) return std::nullopt;
  return JsRuntime{std::string(name), std::string(program), std::string(word)};
}

}  // namespace

std::optional<JsRuntime> ReadJsRuntime(std::string_view name, std::string_view output) {
  if (name == "deno") return Supported(name, "deno", WordAfter(output, "deno "), "2.0.0");
  if (name == "node") return Supported(name, "node", output.substr(0, output.find_first_of(" \r\n")), "20.0.0");
  if (name == "bun") return Supported(name, "bun", output.substr(0, output.find_first_of(" \r\n")), "1.0.31");
  if (name == "quickjs") {
    if (output.find("QuickJS-ng") != std::string_view::npos) {
      return Supported(name, "qjs", WordAfter(output, "version "), "0.0.1");
    }
    return Supported(name, "qjs", WordAfter(output, "QuickJS version "), "2023.12.9");
  }
  return std::nullopt;
}

bool NeedsJsRuntime(std::string_view extractorVersion) {
  return VersionNumbers(extractorVersion) && CompareVersions(extractorVersion, kFirstVersionNeedingJsRuntime) >= 0;
}

std::vector<std::string> JsRuntimeArguments(const JsRuntime& runtime) {
  if (runtime.name == "deno") return {};
  return {"--js-runtimes", runtime.name};
}

std::optional<JsRuntime> FindJsRuntime(const VersionAsker& ask) {
  const struct {
    const char* name;
    std::vector<std::string> command;
  } runtimes[] = {
      {"deno", {"deno", "--version"}},
      {"node", {"node", "--version"}},
      {"bun", {"bun", "--version"}},
      // QuickJS has no version option: its help names it.
      {"quickjs", {"qjs", "--help"}},
  };
  for (const auto& runtime : runtimes) {
    const std::optional<std::string> output = ask(runtime.command);
    if (!output) continue;
    if (std::optional<JsRuntime> found = ReadJsRuntime(runtime.name, *output)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> AskProgram(const std::vector<std::string>& command) {
  RunLimits limits;
  limits.timeLimitMs = kAskTimeLimitMs;
  limits.maxOutputBytes = 64 << 10;
  const RunResult run = RunExtractor(command, limits);
  if (run.status != RunStatus::kExited) return std::nullopt;
  return run.output.empty() ? run.lastErrorLine : run.output;
}
