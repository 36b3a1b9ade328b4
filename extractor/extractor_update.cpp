/*
 * Updates the locally stored extractor copy from a release base address, one step at a time under
 * the store folder's lock. It first fetches the release's checksum list and reads the expected
 * SHA-256 for the release file. It downloads the release file only when the copy in use has a
 * different sum. After verifying the download against that sum, it hands the bytes to the store's
 * Install. Each exit goes through Result, so the reported version is whatever the store holds at
 * that moment, and UpdateStatusOfInstall turns the installer's outcome into an update status.
 */
#include "extractor/extractor_update.h"

#include "extractor/release_sums.h"

namespace {

// The version is read from the store when the result is built, not before the work starts. A
// successful install therefore reports the new version, and every failure reports the copy still
// in use, or an empty string when there is none.
UpdateResult Result(UpdateStatus status, const ExtractorStore& store, std::string why = std::string()) {
  UpdateResult result;
  result.status = status;
  const std::optional<InstalledExtractor> installed = store.Installed();
  if (installed) result.version = installed->version;
  result.why = std::move(why);
  return result;
}

// A missing or empty file gives an empty string. The caller only compares against a non-empty
// listed sum, so such a file never counts as current.
std::string FileSum(const Path& path) {
  const Bytes content = ReadWholeFile(path);
  if (content.empty()) return std::string();
  return Sha256Hex(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

}  // namespace

UpdateResult UpdateOwnExtractor(ExtractorStore& store, const UpdateSettings& settings,
                                const UpdateProgress& progress, const std::atomic<bool>* stop) {
  // Stages are reported only when a callback was given. The default byte counts 0 and -1 mean "no
  // count" outside downloading.
  const auto tell = [&progress](UpdateStage stage, std::int64_t received = 0, std::int64_t expected = -1) {
    if (progress) progress(stage, received, expected);
  };
  std::string base = settings.source;
  if (base.empty() || base.back() != '/') base.push_back('/');

  tell(UpdateStage::kWaiting);
  // The lock object lives in `lock` until the function returns, so every later step, including the
  // Installed check, runs while it is held.
  const std::optional<StoreLock> lock = StoreLock::Take(store.folder(), settings.lockWaitSeconds, stop);
  if (!lock) {
    // A lock that failed while a stop was raised is reported as stopped rather than busy, since
    // the wait was cut short rather than timed out.
    if (stop != nullptr && stop->load()) return Result(UpdateStatus::kStopped, store, "stopped");
    return Result(UpdateStatus::kBusy, store, "the folder " + store.folder() + " could not be locked");
  }

  tell(UpdateStage::kChecking);
  const BodyFetch sums = FetchBody(base + kReleaseSumsName, settings.sumsLimits, {}, stop, settings.proxy);
  if (sums.status == BodyFetch::Status::kStopped) return Result(UpdateStatus::kStopped, store, "stopped");
  if (sums.status != BodyFetch::Status::kOk) {
    return Result(UpdateStatus::kNoSums, store, base + kReleaseSumsName + ": " + sums.why);
  }
  const std::string wanted = ReleaseSum(sums.body, kExtractorName);
  if (wanted.empty()) {
    return Result(UpdateStatus::kNotListed, store,
                  base + kReleaseSumsName + " lists no checksum for " + std::string(kExtractorName));
  }
  // Read only after the lock is taken. If another process installed this release while we waited,
  // the sums now match and nothing is downloaded; the concurrent-update test relies on this.
  const std::optional<InstalledExtractor> installed = store.Installed();
  if (installed && FileSum(installed->file) == wanted) return Result(UpdateStatus::kCurrent, store);

  tell(UpdateStage::kDownloading);
  const std::string address = base + std::string(kExtractorName);
  const BodyFetch release = FetchBody(
      address, settings.releaseLimits,
      [&tell](std::int64_t received, std::int64_t expected) { tell(UpdateStage::kDownloading, received, expected); },
      stop, settings.proxy);
  if (release.status == BodyFetch::Status::kStopped) return Result(UpdateStatus::kStopped, store, "stopped");
  if (release.status != BodyFetch::Status::kOk) {
    return Result(UpdateStatus::kDownloadFailed, store, address + ": " + release.why);
  }
  // The sum is checked over the whole body before anything reaches the store, so a corrupted or
  // substituted file is never installed.
  if (Sha256Hex(release.body) != wanted) {
    return Result(UpdateStatus::kChecksumMismatch, store,
                  address + " does not match its checksum in " + std::string(kReleaseSumsName));
  }

  tell(UpdateStage::kInstalling);
  const InstallResult install = store.Install(release.body, stop, settings.allowDowngrade);
  // A failed install while a stop is raised is reported as stopped, because the installer may have
  // failed only because it was stopped. An install that completed despite the stop still counts as
  // updated.
  if (install.status != InstallStatus::kInstalled && stop != nullptr && stop->load()) {
    return Result(UpdateStatus::kStopped, store, "stopped");
  }
  const UpdateStatus status = UpdateStatusOfInstall(install.status);
  // The why text is cleared on success, matching the rule that it is empty when updated.
  return Result(status, store, status == UpdateStatus::kUpdated ? std::string() : install.why);
}

// The fall-through after the switch maps kNotWritable, and any value outside the listed cases, to
// kNotWritable.
UpdateStatus UpdateStatusOfInstall(InstallStatus status) {
  switch (status) {
    case InstallStatus::kInstalled:
      return UpdateStatus::kUpdated;
    case InstallStatus::kDoesNotStart:
    case InstallStatus::kRolledBack:
      return UpdateStatus::kDoesNotStart;
    case InstallStatus::kOlder:
      return UpdateStatus::kOlder;
    case InstallStatus::kNotWritable:
      break;
  }
  return UpdateStatus::kNotWritable;
}

// A value outside the enumerators gets "unknown" instead of falling off the end of the function.
const char* UpdateStatusName(UpdateStatus status) {
  switch (status) {
    case UpdateStatus::kUpdated: return "updated";
    case UpdateStatus::kCurrent: return "current";
    case UpdateStatus::kBusy: return "busy";
    case UpdateStatus::kNoSums: return "no-sums";
    case UpdateStatus::kNotListed: return "not-listed";
    case UpdateStatus::kDownloadFailed: return "download-failed";
    case UpdateStatus::kChecksumMismatch: return "checksum-mismatch";
    case UpdateStatus::kDoesNotStart: return "does-not-start";
    case UpdateStatus::kOlder: return "older";
    case UpdateStatus::kNotWritable: return "not-writable";
    case UpdateStatus::kStopped: return "stopped";
  }
  return "unknown";
}
