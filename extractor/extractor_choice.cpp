/*
 * Chooses the extractor to run and what to pass it. Probe() asks every candidate for its version
 * without holding the mutex and then stores the results under it, so Current() never waits on a
 * probe that may take seconds. Current() prefers --extractor; otherwise it takes the newer of the
 * own copy and the system program, and it notices a copy installed since the last probe by reading
 * the store's link again. FindRuntime() asks whichever program Current() names, so it has to
 * follow ProbeExtractors() to ask the right one.
 */
#include "extractor/extractor_choice.h"

#include "extractor/extractor_version.h"

// Only a strictly greater version replaces the one held, so among equal versions the earliest
// index wins. Candidates that did not start are never compared.
std::optional<std::size_t> NewestStarted(const std::vector<ExtractorCandidate>& candidates) {
  std::optional<std::size_t> newest;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].probe.started) continue;
    if (!newest || CompareVersions(candidates[i].probe.version, candidates[*newest].probe.version) > 0) newest = i;
  }
  return newest;
}

// Both words must appear. "/usr/bin/env: 'python3': No such file or directory" gives "python3",
// while "cannot be started: No such file or directory" gives empty.
std::string MissingInterpreter(const std::string& why) {
  return why.find("python3") != std::string::npos && why.find("No such file") != std::string::npos ? "python3"
                                                                                                    : std::string();
}

ExtractorSelection::ExtractorSelection(Settings settings) : settings_(std::move(settings)) {}

void ExtractorSelection::Probe() {
  ProbeExtractors();
  FindRuntime();
}

void ExtractorSelection::ProbeExtractors() {
  std::vector<ExtractorCandidate> probed;
  if (!settings_.explicitProgram.empty()) {
    probed.push_back({settings_.explicitProgram, "--extractor", settings_.probe(settings_.explicitProgram)});
  }
  Path ownFile;
  if (settings_.store != nullptr) {
    std::string refused;
    if (const std::optional<InstalledExtractor> installed = settings_.store->Installed(&refused)) {
      ownFile = installed->file;
      probed.push_back({installed->file, "own copy", settings_.probe(installed->file)});
    } else if (!refused.empty() && settings_.log != nullptr) {
      std::fprintf(settings_.log, "polvane-service: not running the own copy of the extractor: %s\n", refused.c_str());
    }
  }
  probed.push_back({settings_.systemProgram, "system", settings_.probe(settings_.systemProgram)});

  // Holds the first non-empty answer of MissingInterpreter among the candidates that did not
  // start, taken in probe order.
  std::string missing;
  for (const ExtractorCandidate& candidate : probed) {
    if (candidate.probe.started) continue;
    if (missing.empty()) missing = MissingInterpreter(candidate.probe.why);
    // The system's program that is not installed at all is no news.
    if (candidate.origin == "system" && candidate.probe.absent) continue;
    if (settings_.log != nullptr) {
      std::fprintf(settings_.log, "polvane-service: skipping the extractor %s (%s): it %s\n",
                   candidate.program.c_str(), candidate.origin.c_str(), candidate.probe.why.c_str());
    }
  }
  // The probes above ran unlocked; only the swap of results happens under the lock. Each origin is
  // pushed at most once above, so each slot receives at most one candidate.
  std::lock_guard<std::mutex> lock(mutex_);
  explicit_.reset();
  own_.reset();
  system_.reset();
  for (ExtractorCandidate& candidate : probed) {
    if (candidate.origin == "--extractor") {
      explicit_ = std::move(candidate);
    } else if (candidate.origin == "own copy") {
      own_ = std::move(candidate);
    } else {
      system_ = std::move(candidate);
    }
  }
  ownFile_ = ownFile;
  missing_ = missing;
}

void ExtractorSelection::FindRuntime() {
  // With no asker, runtime_ keeps whatever it held, and WithRuntime adds no runtime arguments.
  if (!settings_.askRuntimes) return;
  const std::string program = Current().program;
  // The own copy is asked about only once there is one.
  const std::string own = FileExists(settings_.ownRuntime) ? settings_.ownRuntime : std::string();
  const JsRuntimeChoice choice = FindJsRuntime(program, own, settings_.askRuntimes);
  if (settings_.log != nullptr && !choice.answered) {
    std::fprintf(settings_.log, "polvane-service: the extractor %s could not be asked which JavaScript runtime it takes\n",
                 program.c_str());
  }
  if (settings_.log != nullptr && !choice.runtime) {
    // Refused runtimes are named only when none was chosen.
    for (const std::string& refused : choice.unsupported) {
      std::fprintf(settings_.log, "polvane-service: the extractor does not support the JavaScript runtime %s\n",
                   refused.c_str());
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  runtime_ = choice;
}

bool ExtractorSelection::RuntimeAnswered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return runtime_.answered;
}

ChosenExtractor ExtractorSelection::WithRuntime(ChosenExtractor chosen) const {
  if (runtime_.runtime) {
    chosen.arguments = JsRuntimeArguments(*runtime_.runtime);
    chosen.jsRuntime = runtime_.runtime;
  } else {
    // Without a runtime, noJsRuntime copies runtime_.known. In the tests, a release that knows no
    // runtime options gets false, and one that reports none supported gets true.
    chosen.noJsRuntime = runtime_.known;
  }
  return chosen;
}

ChosenExtractor ExtractorSelection::Current() {
  std::optional<InstalledExtractor> installed;
  // The store is read before taking the lock, and only when no --extractor is set, because an
  // explicit program never looks at the own copy.
  if (settings_.store != nullptr && settings_.explicitProgram.empty()) installed = settings_.store->Installed();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings_.explicitProgram.empty()) {
    // Before Probe() has filled explicit_, the explicit program is returned with no version and no
    // runtime.
    if (!explicit_) return {settings_.explicitProgram, "--extractor", std::string(), std::string(), {}, false, {}};
    return WithRuntime({explicit_->program, explicit_->origin, explicit_->probe.version, missing_, {}, false, {}});
  }
  const Path file = installed ? installed->file : Path();
  // An empty file means no copy is installed now. A difference also covers the first call before
  // any Probe(), and a copy that went away, which leaves own_ empty. Example: after probing
  // yt-dlp-2099.01.01, an update links yt-dlp-2099.02.02. own_ then becomes that file, marked
  // started with its installed version, and nothing is probed again.
  if (file != ownFile_) {
    // Installed since the last look; the installer saw it start.
    ownFile_ = file;
    own_.reset();
    if (installed) {
      ExtractorProbe probe;
      probe.started = true;
      probe.version = installed->version;
      own_ = ExtractorCandidate{installed->file, "own copy", probe};
    }
  }
  std::vector<ExtractorCandidate> candidates;
  if (own_) candidates.push_back(*own_);
  if (system_) candidates.push_back(*system_);
  const std::optional<std::size_t> newest = NewestStarted(candidates);
  // When nothing started, the system program is still named, with no version but carrying missing_
  // (for instance "python3").
  if (!newest) return {settings_.systemProgram, "system", std::string(), missing_, {}, false, {}};
  const ExtractorCandidate& chosen = candidates[*newest];
  return WithRuntime({chosen.program, chosen.origin, chosen.probe.version, missing_, {}, false, {}});
}
