/*
 * Asks the extractor which JavaScript runtimes it found and supports, and picks one to hand it.
 * FindJsRuntime builds a question with JsRuntimeQuestion and runs it through a CommandAsker
 * (AskCommand in service use). ReadJsRuntimesLine reads the answer, splitting the header line into
 * entries that ReadEntry parses. When nothing on PATH is supported, FindJsRuntime asks a second
 * time about the own deno path. JsRuntimeArguments and DescribeJsRuntime turn the chosen JsRuntime
 * into command-line arguments and a short text.
 */
#include "extractor/js_runtime.h"

#include "extractor/extractor_run.h"

namespace {

// A release's verbose start loads every site's code: on a busy machine that
// takes a while, and nobody waits for the answer but --version.
constexpr int kAskTimeLimitMs = 120000;
constexpr std::string_view kLineMark = "JS runtimes:";
constexpr std::string_view kUnsupportedMark = " (unsupported)";
constexpr std::string_view kUnknownMark = " (unknown)";

// The runtimes the service asks about, in the extractor's order.
const char* const kRuntimeNames[] = {"deno", "node", "quickjs", "bun"};

// Strips blanks, tabs and carriage returns at both ends, so a line ending in \r\n reads like one
// ending in \n.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "node-20.20.2 (unsupported)", "quickjs-ng-0.10.1", "deno (unknown)".
ListedJsRuntime ReadEntry(std::string_view entry) {
  ListedJsRuntime runtime;
  runtime.supported = true;
  // Either mark makes the entry unsupported, and both are checked in turn, so "deno (unknown)
  // (unsupported)" loses both and still names deno.
  if (EndsWith(entry, kUnsupportedMark)) {
    entry.remove_suffix(kUnsupportedMark.size());
    runtime.supported = false;
  }
  if (EndsWith(entry, kUnknownMark)) {
    entry.remove_suffix(kUnknownMark.size());
    runtime.supported = false;
  }
  entry = Trimmed(entry);
  // The longer name first: QuickJS-ng is listed as "quickjs-ng-VERSION".
  for (std::string_view name : {"quickjs-ng", "quickjs", "deno", "node", "bun"}) {
    if (entry == name) {
      runtime.name = name == "quickjs-ng" ? "quickjs" : std::string(name);
      return runtime;
    }
    // A name counts only when a dash follows it, so "nodejs-1" does not read as node; everything
    // after the dash is the version, whatever its form.
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '-') {
      runtime.name = name == "quickjs-ng" ? "quickjs" : std::string(name);
      runtime.version = std::string(entry.substr(name.size() + 1));
      return runtime;
    }
  }
  // Any other name is kept up to its first dash, for example "rhino-1.7" gives rhino and 1.7, and
  // FindJsRuntime never picks it; with no dash the whole entry is the name and the version stays
  // empty.
  runtime.name = std::string(entry.substr(0, entry.find('-')));
  if (runtime.name.size() < entry.size()) runtime.version = std::string(entry.substr(runtime.name.size() + 1));
  return runtime;
}

}  // namespace

std::optional<std::vector<ListedJsRuntime>> ReadJsRuntimesLine(std::string_view output) {
  std::size_t at = output.find(kLineMark);
  // Only a line of the header counts: "[debug] JS runtimes: ..." or the mark at a line's start.
  while (at != std::string_view::npos) {
    // Looks back for the newline before the mark; npos means the mark is on the first line.
    const std::size_t lineStart = output.rfind('\n', at == 0 ? 0 : at - 1);
    const std::string_view before = output.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1,
                                                  at - (lineStart == std::string_view::npos ? 0 : lineStart + 1));
    // Any other text before the mark, as in "WARNING: the JS runtimes: ...", makes this occurrence
    // prose, and the search moves on to the next.
    if (Trimmed(before).empty() || Trimmed(before) == "[debug]") break;
    at = output.find(kLineMark, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = output.substr(at + kLineMark.size());
  line = Trimmed(line.substr(0, line.find('\n')));
  std::vector<ListedJsRuntime> runtimes;
  // A line starting with "none" is an empty list whatever follows, as with "none (disabled)".
  if (line.empty() || line.substr(0, 4) == "none") return runtimes;
  while (!line.empty()) {
    // Entries are split on a comma and a blank; empty pieces are skipped.
    const std::size_t comma = line.find(", ");
    const std::string_view entry = Trimmed(line.substr(0, comma));
    if (!entry.empty()) runtimes.push_back(ReadEntry(entry));
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 2);
  }
  return runtimes;
}

std::vector<std::string> JsRuntimeQuestion(const std::string& extractor, const std::vector<std::string>& runtimes) {
  std::vector<std::string> command = {extractor, "--ignore-config", "-v", "--no-js-runtimes"};
  for (const std::string& runtime : runtimes) {
    command.push_back("--js-runtimes");
    command.push_back(runtime);
  }
  return command;
}

JsRuntimeChoice FindJsRuntime(const std::string& extractor, const std::string& ownDeno, const CommandAsker& ask) {
  JsRuntimeChoice choice;
  const std::optional<std::string> said =
      ask(JsRuntimeQuestion(extractor, std::vector<std::string>(std::begin(kRuntimeNames), std::end(kRuntimeNames))));
  if (!said) return choice;
  choice.answered = true;
  const std::optional<std::vector<ListedJsRuntime>> listed = ReadJsRuntimesLine(*said);
  if (!listed) return choice;
  choice.known = true;
  // The outer loop runs over kRuntimeNames, so the preference is deno, node, quickjs, bun whatever
  // order the extractor printed: "node-22.1.0, deno-2.3.0" gives deno.
  for (const char* name : kRuntimeNames) {
    for (const ListedJsRuntime& runtime : *listed) {
      if (runtime.name != name) continue;
      if (runtime.supported && !choice.runtime) choice.runtime = JsRuntime{runtime.name, {}, runtime.version, false};
      // Every unsupported entry is reported, even one listed after the chosen runtime; with no
      // version the text ends in a blank, "deno ".
      if (!runtime.supported) choice.unsupported.push_back(runtime.name + " " + runtime.version);
    }
  }
  // The second question keeps answered and known from the first, whatever its own outcome.
  if (choice.runtime || ownDeno.empty()) return choice;
  const std::optional<std::string> own = ask(JsRuntimeQuestion(extractor, {"deno:" + ownDeno}));
  if (!own) return choice;
  const std::optional<std::vector<ListedJsRuntime>> ownListed = ReadJsRuntimesLine(*own);
  if (!ownListed) return choice;
  for (const ListedJsRuntime& runtime : *ownListed) {
    // When several deno entries come back, the last supported one wins.
    if (runtime.name == "deno" && runtime.supported) {
      choice.runtime = JsRuntime{"deno", ownDeno, runtime.version, true};
    } else if (runtime.name == "deno") {
      choice.unsupported.push_back("deno " + runtime.version + " (own copy)");
    }
  }
  return choice;
}

std::vector<std::string> JsRuntimeArguments(const JsRuntime& runtime) {
  return {"--no-js-runtimes", "--js-runtimes", runtime.path.empty() ? runtime.name : runtime.name + ":" + runtime.path};
}

std::string DescribeJsRuntime(const JsRuntime& runtime) {
  std::string text = runtime.name;
  if (!runtime.version.empty()) text += " " + runtime.version;
  if (runtime.own) text += ", own copy";
  return text;
}

std::optional<std::string> AskCommand(const std::vector<std::string>& command) {
  RunLimits limits;
  limits.timeLimitMs = kAskTimeLimitMs;
  limits.maxOutputBytes = 64 << 10;
  const RunResult run = RunExtractor(command, limits);
  // Any exit status counts as an answer, since the header is printed even when the run then fails;
  // only a run that did not exit yields nothing.
  if (run.status != RunStatus::kExited) return std::nullopt;
  // Standard output comes first, then standard error, so the header is found on either stream.
  return run.output + run.errorText;
}
