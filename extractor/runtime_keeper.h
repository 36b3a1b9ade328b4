// When and how the service keeps its own deno: only while the extractor in
// use takes a JavaScript runtime and this machine has none it supports (or
// the one it is given is the own copy), and only while updates are on.
#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "extractor/extractor_choice.h"
#include "extractor/runtime_update.h"

// True when the own runtime is wanted for `chosen`: it takes a runtime and
// is given none, or the own copy.
bool WantsOwnRuntime(const ChosenExtractor& chosen);

class RuntimeKeeper {
 public:
  // `selection` and `store` are not owned and must outlive this. Outcomes go
  // to `log` (may be null).
  RuntimeKeeper(ExtractorSelection& selection, RuntimeStore& store, RuntimeUpdateSettings settings,
                std::FILE* log = stderr);

  // Notes that the selection has just asked the extractor in use now
  // (ExtractorSelection::FindRuntime), so that the next look need not.
  void NoteAsked();

  // One look of the daily update, after the extractor's: asks the extractor
  // again when it is not the one last asked (an update installed another)
  // or the last question went unanswered;
  // then, when the own runtime is wanted and a day has passed since its last
  // update (or there was none), updates it, and asks the extractor again
  // when a new one was installed. Breaks off when `stop` becomes true.
  void Look(const std::atomic<bool>& stop);

  // For polvane-service --update-extractor: the update now, when the own
  // runtime is wanted; nothing when it is not.
  std::optional<UpdateResult> UpdateNow(const UpdateProgress& progress = {}, const std::atomic<bool>* stop = nullptr);

 private:
  // Asks the extractor again after an install, and notes the day's update.
  void Settle(const UpdateResult& result);

  ExtractorSelection& selection_;
  RuntimeStore& store_;
  RuntimeUpdateSettings settings_;
  std::FILE* log_;
  std::string askedFor_;  // the extractor last asked, as far as known here: program and version
};
