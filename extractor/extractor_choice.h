// Which extractor the service runs: `--extractor PATH` when given, else the
// newest, by the version each reports, of the service's own copy and the
// system's yt-dlp. A candidate that does not start is skipped, with a line
// on the log.
#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extractor/extractor_probe.h"
#include "extractor/extractor_store.h"
#include "extractor/js_runtime.h"

struct ExtractorCandidate {
  std::string program;  // path, or a name searched on PATH
  std::string origin;   // "--extractor", "own copy", "system"
  ExtractorProbe probe;
};

// The index of the newest candidate that started (the first of equals);
// nothing when none started.
std::optional<std::size_t> NewestStarted(const std::vector<ExtractorCandidate>& candidates);

struct ChosenExtractor {
  std::string program;  // what to run
  std::string origin;
  std::string version;  // empty when it did not start
  std::string missing;  // what this machine lacks to start a candidate ("python3"), or empty
  std::vector<std::string> arguments;  // to add for it: the JavaScript runtime to use
  bool noJsRuntime = false;            // it takes a JavaScript runtime and none it supports was found
  std::optional<JsRuntime> jsRuntime;  // the runtime it is given, when one is
};

class ExtractorSelection {
 public:
  struct Settings {
    std::string explicitProgram;           // --extractor; empty when not given
    const ExtractorStore* store = nullptr;  // the own copy; null for none
    std::string systemProgram = "yt-dlp";
    ExtractorProber probe = ProbeExtractor;
    std::FILE* log = stderr;  // where skipped candidates are named; null for nowhere
    CommandAsker askRuntimes = AskCommand;  // empty: no runtime is looked for (none is called missing)
    std::string ownRuntime;  // the service's own deno (a path, asked about once it exists); empty for none
  };

  explicit ExtractorSelection(Settings settings);

  // ProbeExtractors(), then FindRuntime(). Safe from any thread.
  void Probe();

  // Asks every candidate for its version now (a few seconds at most each)
  // and names those that do not start on the log. Safe from any thread.
  void ProbeExtractors();

  // Asks the extractor in use now which JavaScript runtime of this machine
  // it supports (see FindJsRuntime): one or two runs of it, seconds, on a
  // busy machine up to two minutes each. Refused runtimes, and a question
  // that went unanswered, are named on the log. Safe from any thread.
  void FindRuntime();

  // True when the last FindRuntime() got an answer from the extractor.
  bool RuntimeAnswered();

  // The extractor to run now. Cheap: the own copy's link is read again and a
  // copy installed since the last look counts with the version it was
  // installed with. The own copy is named by its release file, the link
  // resolved, so that a run keeps its program while an update moves the link. Before the first Probe(), the system program or the
  // explicit one, with no version. Safe from any thread.
  ChosenExtractor Current();

 private:
  // `chosen` with the runtime's arguments, or told that none was found,
  // when its version needs one; mutex_ held.
  ChosenExtractor WithRuntime(ChosenExtractor chosen) const;

  Settings settings_;
  std::mutex mutex_;
  std::optional<ExtractorCandidate> explicit_;
  std::optional<ExtractorCandidate> system_;
  std::optional<ExtractorCandidate> own_;
  Path ownFile_;  // the file the own copy's link named when last looked at
  std::string missing_;
  JsRuntimeChoice runtime_;
};

// "python3" when the message of a program that did not start says that the
// interpreter is missing; empty otherwise.
std::string MissingInterpreter(const std::string& why);
