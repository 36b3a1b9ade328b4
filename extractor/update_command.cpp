/*
 * Describes the extractor in use and runs polvane-service's update command. RunUpdateCommand
 * probes the selection and updates the own extractor through UpdateOwnExtractor. When given a
 * RuntimeKeeper it also updates the JavaScript runtime, and both updates share one progress
 * callback that turns stages into output lines. DescribeExtractor and DescribeJsRuntimeOf shape
 * the summary lines written afterwards.
 */
#include "extractor/update_command.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// The full path of `program` found on PATH; `program` itself when it has a
// "/" or is not found.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // A name with a slash is already a path, and with PATH unset there is nothing to search.
  if (program.find('/') != std::string::npos || path == nullptr) return program;
  std::string entries(path);
  std::size_t start = 0;
  // Using <= lets a trailing colon yield a final empty entry: with PATH "/usr/bin:" the candidates
  // are /usr/bin/prog, then ./prog.
  while (start <= entries.size()) {
    const std::size_t end = std::min(entries.find(':', start), entries.size());
    const std::string folder = entries.substr(start, end - start);
    // An empty PATH entry stands for the current directory.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return program;
}

}  // namespace

std::string DescribeExtractor(const ChosenExtractor& chosen) {
  return (chosen.version.empty() ? std::string("none") : chosen.version) + " " + OnPath(chosen.program) + " (" +
         chosen.origin + ")";
}

std::string DescribeJsRuntimeOf(const ChosenExtractor& chosen) {
  if (chosen.jsRuntime) return DescribeJsRuntime(*chosen.jsRuntime);
  return chosen.noJsRuntime ? "none the extractor supports" : "none (the extractor takes none)";
}

int RunUpdateCommand(ExtractorSelection& selection, ExtractorStore& store, const UpdateSettings& settings,
                     std::FILE* out, std::FILE* errors, RuntimeKeeper* runtime) {
  // Probed first so that `before` is the extractor in use before the update.
  selection.Probe();
  const ChosenExtractor before = selection.Current();
  UpdateStage lastStage = UpdateStage::kWaiting;
  std::int64_t lastReceived = -1;
  const UpdateProgress progress = [&](UpdateStage stage, std::int64_t received, std::int64_t expected) {
    // A download line appears only when the received count changes; every other stage prints once,
    // when the stage changes. lastStage is always updated, so going from downloading to installing
    // prints installing.
    if (stage == UpdateStage::kDownloading && received != lastReceived) {
      lastReceived = received;
      std::fprintf(out, "progress: downloading %lld %lld\n", static_cast<long long>(received),
                   static_cast<long long>(expected));
    } else if (stage != lastStage && stage != UpdateStage::kDownloading) {
      std::fprintf(out, "progress: %s\n", stage == UpdateStage::kChecking ? "checking"
                                          : stage == UpdateStage::kInstalling ? "installing"
                                                                              : "waiting");
    }
    lastStage = stage;
    std::fflush(out);
  };
  const UpdateResult result = UpdateOwnExtractor(store, settings, progress);
  // The release in use may be another now, which takes other runtimes.
  if (result.status == UpdateStatus::kUpdated && runtime != nullptr) selection.FindRuntime();
  // Reset so that the runtime update's first stages print even when they match the stage the
  // extractor update ended on.
  lastStage = UpdateStage::kWaiting;
  lastReceived = -1;
  const std::optional<UpdateResult> runtimeResult = runtime != nullptr ? runtime->UpdateNow(progress) : std::nullopt;
  const ChosenExtractor after = selection.Current();
  std::fprintf(out, "old: %s\nnew: %s\nresult: %s\n", DescribeExtractor(before).c_str(),
               DescribeExtractor(after).c_str(), UpdateStatusName(result.status));
  std::fflush(out);
  const bool fine = result.status == UpdateStatus::kUpdated || result.status == UpdateStatus::kCurrent;
  // The daily look need not come again today.
  if (fine) store.MarkChecked();
  if (!fine) {
    std::fprintf(errors, "polvane-service: the extractor was not updated: %s%s\n", result.why.c_str(),
                 result.status == UpdateStatus::kOlder ? " (give --allow-downgrade to install it)" : "");
  }
  // Without a runtime keeper no runtime lines are written, and only the extractor's result sets
  // the exit status.
  if (runtime == nullptr) return fine ? 0 : 1;
  std::fprintf(out, "runtime: %s\nruntime-result: %s\n", DescribeJsRuntimeOf(after).c_str(),
               runtimeResult ? UpdateStatusName(runtimeResult->status) : "not-needed");
  std::fflush(out);
  // No runtime result (nothing to update) counts as fine and is printed as not-needed.
  const bool runtimeFine = !runtimeResult || runtimeResult->status == UpdateStatus::kUpdated ||
                           runtimeResult->status == UpdateStatus::kCurrent;
  if (!runtimeFine) {
    std::fprintf(errors, "polvane-service: the JavaScript runtime was not updated: %s\n", runtimeResult->why.c_str());
  }
  return fine && runtimeFine ? 0 : 1;
}
