/*
 * Decides when to ask the extractor about runtimes again and when to update the own deno, sharing
 * an ExtractorSelection and a RuntimeStore with other code. Look runs once per daily check: it
 * asks again when the extractor changed, then updates the own runtime when it is wanted and due.
 * UpdateNow runs the same update on demand. Settle then asks again after an install.
 */
#include "extractor/runtime_keeper.h"

#include "extractor/daily_update.h"

namespace {

// Program path and version joined by a newline, so a new version at the same path counts as
// another extractor.
std::string Identity(const ChosenExtractor& chosen) { return chosen.program + "\n" + chosen.version; }

}  // namespace

bool WantsOwnRuntime(const ChosenExtractor& chosen) {
  return chosen.noJsRuntime || (chosen.jsRuntime && chosen.jsRuntime->own);
}

RuntimeKeeper::RuntimeKeeper(ExtractorSelection& selection, RuntimeStore& store, RuntimeUpdateSettings settings,
                             std::FILE* log)
    : selection_(selection), store_(store), settings_(std::move(settings)), log_(log) {}

void RuntimeKeeper::Settle(const UpdateResult& result) {
  // kUpdated always asks again; kCurrent does so only while no runtime is chosen.
  if (result.status == UpdateStatus::kUpdated ||
      (result.status == UpdateStatus::kCurrent && !selection_.Current().jsRuntime)) {
    selection_.FindRuntime();
  }
}

void RuntimeKeeper::NoteAsked() { askedFor_ = Identity(selection_.Current()); }

void RuntimeKeeper::Look(const std::atomic<bool>& stop) {
  ChosenExtractor chosen = selection_.Current();
  // Asked again too when the last question went unanswered (a busy machine).
  if (Identity(chosen) != askedFor_ || !selection_.RuntimeAnswered()) {
    selection_.FindRuntime();
    chosen = selection_.Current();
    askedFor_ = Identity(chosen);
  }
  if (stop.load() || !WantsOwnRuntime(chosen)) return;
  // The check is noted before updating, so a failed update still counts as this period's check.
  if (!UpdateDue(store_.LastCheck(), std::chrono::system_clock::now())) return;
  store_.MarkChecked();
  const UpdateResult result = UpdateOwnRuntime(store_, settings_, {}, &stop);
  if (log_ != nullptr && result.status == UpdateStatus::kUpdated) {
    std::fprintf(log_, "polvane-service: installed the JavaScript runtime deno %s in %s\n", result.version.c_str(),
                 store_.folder().c_str());
  } else if (log_ != nullptr && result.status != UpdateStatus::kCurrent && result.status != UpdateStatus::kStopped) {
    std::fprintf(log_, "polvane-service: the JavaScript runtime was not updated (%s): %s\n",
                 UpdateStatusName(result.status), result.why.c_str());
  }
  // A stopped update leaves the selection as it is.
  if (result.status != UpdateStatus::kStopped) Settle(result);
}

std::optional<UpdateResult> RuntimeKeeper::UpdateNow(const UpdateProgress& progress, const std::atomic<bool>* stop) {
  if (!WantsOwnRuntime(selection_.Current())) return std::nullopt;
  const UpdateResult result = UpdateOwnRuntime(store_, settings_, progress, stop);
  // Unlike Look, only an installed or current result is noted as a check, so a failed manual
  // update does not move the daily check's time.
  if (result.status == UpdateStatus::kUpdated || result.status == UpdateStatus::kCurrent) store_.MarkChecked();
  Settle(result);
  return result;
}
