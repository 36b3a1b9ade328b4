// The JavaScript runtime that newer extractor releases need for some sites.
// Which runtimes and versions count is the extractor's own business and
// moves with its releases, so the service asks it: its verbose header names
// each runtime it was told of and found, and whether it supports it
// ("JS runtimes: node-20.20.2 (unsupported)"). A release that knows no
// runtimes at all (Debian 12's) prints no such line and gets no runtime.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsRuntime {
  std::string name;     // the extractor's name for it: "deno", "node", "quickjs", "bun"
  std::string path;     // the program to give it; empty: the one on PATH
  std::string version;  // as the extractor reported it
  bool own = false;     // the service's own copy
};

// One runtime of the header line.
struct ListedJsRuntime {
  std::string name;     // "deno", "node", "quickjs", "bun" ("quickjs" also for QuickJS-ng)
  std::string version;  // "2.9.6", "20.20.2", "2024-01-13"; empty when unknown
  bool supported = false;
};

// The runtimes named on the "JS runtimes:" line of `output` (what the
// extractor printed with -v); an empty list for "none". Nothing when there
// is no such line: the release knows no runtimes.
std::optional<std::vector<ListedJsRuntime>> ReadJsRuntimesLine(std::string_view output);

struct JsRuntimeChoice {
  bool answered = false;               // the extractor could be asked at all
  bool known = false;                  // the extractor takes a JavaScript runtime at all
  std::optional<JsRuntime> runtime;    // the one to give it; nothing when none it supports is there
  std::vector<std::string> unsupported;  // "node 20.20.2": found, refused by the extractor
};

// Runs a command and gives what it printed on standard output and error
// together, whatever its exit status; nothing when it could not be run.
using CommandAsker = std::function<std::optional<std::string>(const std::vector<std::string>& command)>;

// The command that asks `extractor` about `runtimes` ("node", or
// "deno:/path/to/deno"): no configuration files, -v, no runtime but those.
std::vector<std::string> JsRuntimeQuestion(const std::string& extractor, const std::vector<std::string>& runtimes);

// Asks `extractor` once about deno, node, quickjs and bun on PATH and takes
// the first it supports, in that order (the extractor's own); when it
// supports none of them and `ownDeno` (a path; may be empty) is given, asks
// again about that one. A release that knows no runtimes is asked once.
JsRuntimeChoice FindJsRuntime(const std::string& extractor, const std::string& ownDeno, const CommandAsker& ask);

// The arguments that make the extractor use `runtime` and no other:
// "--no-js-runtimes --js-runtimes NAME" (NAME:PATH for a path).
std::vector<std::string> JsRuntimeArguments(const JsRuntime& runtime);

// "deno 2.9.6, own copy", "node 22.1.0" (found on PATH): what --version says.
std::string DescribeJsRuntime(const JsRuntime& runtime);

// The CommandAsker that runs the program (at most two minutes).
std::optional<std::string> AskCommand(const std::vector<std::string>& command);
