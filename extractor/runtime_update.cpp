/*
 * Fetches the checksum file for this machine's deno archive, reads the archive's SHA-256 from its
 * first line, and compares it with the sum the release in use was unpacked from. Only when they
 * differ is the archive downloaded, checked against that sum and handed to RuntimeStore::Install.
 * Every network step and the install run while the store folder's lock is held, and progress is
 * reported through an optional callback. Each outcome becomes an UpdateResult whose version is
 * read from the store afterwards, so it names the release in use after the call, whatever
 * happened.
 */
#include "extractor/runtime_update.h"

#include <sys/utsname.h>

#include "extractor/release_sums.h"
#include "text/ascii.h"

namespace {

// The version is asked of the store at return time rather than carried in, so a failed install
// reports the old release and a first failure reports none.
UpdateResult Result(UpdateStatus status, const RuntimeStore& store, std::string why = std::string()) {
  UpdateResult result;
  result.status = status;
  if (const std::optional<InstalledRuntime> installed = store.Installed()) result.version = installed->version;
  result.why = std::move(why);
  return result;
}

// Either letter case passes here; ArchiveSum lowercases the word afterwards, so 64 'A's and 64
// 'a's give the same sum.
bool IsHex64(std::string_view word) {
  if (word.size() != 64) return false;
  for (char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

std::string DenoArchiveName() {
  utsname machine{};
  // A failing uname gives the same empty name as an unknown machine, which UpdateOwnRuntime
  // reports as kNotListed.
  if (::uname(&machine) != 0) return std::string();
  const std::string name = machine.machine;
  if (name == "x86_64") return "deno-x86_64-unknown-linux-gnu.zip";
  // Both machine names map to the one aarch64 archive.
  if (name == "aarch64" || name == "arm64") return "deno-aarch64-unknown-linux-gnu.zip";
  return std::string();
}

RuntimeUpdateSettings RuntimeSettingsFor(const UpdateSettings& update) {
  RuntimeUpdateSettings settings;
  // The match is exact string equality with kDefaultUpdateSource, so any other spelling counts as
  // a mirror; otherwise the field keeps kDefaultRuntimeSource.
  if (update.source != kDefaultUpdateSource) settings.source = update.source;
  settings.lockWaitSeconds = update.lockWaitSeconds;
  settings.proxy = update.proxy;
  return settings;
}

// Only the first line is read. For "<64 hex>  target/release/deno-x86_64-unknown-linux-gnu.zip\n"
// the word is the hex and the rest is cut at the newline. Leading blanks and '*' are then skipped,
// trailing blanks trimmed, and everything up to the last slash dropped, leaving the bare archive
// name to compare. A line with the hash alone leaves an empty rest, and the hash is accepted.
std::string ArchiveSum(std::string_view sumFile, std::string_view archiveName) {
  std::size_t at = sumFile.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return std::string();
  sumFile.remove_prefix(at);
  const std::size_t end = sumFile.find_first_of(" \t\r\n");
  const std::string_view word = sumFile.substr(0, end);
  if (!IsHex64(word)) return std::string();
  std::string_view rest = end == std::string_view::npos ? std::string_view() : sumFile.substr(end);
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  at = rest.find_first_not_of(" \t*");
  if (at != std::string_view::npos) {
    std::string_view name = rest.substr(at);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name != archiveName) return std::string();
  }
  return AsciiLowerText(word);
}

UpdateResult UpdateOwnRuntime(RuntimeStore& store, const RuntimeUpdateSettings& settings,
                              const UpdateProgress& progress, const std::atomic<bool>* stop) {
  const auto tell = [&progress](UpdateStage stage, std::int64_t received = 0, std::int64_t expected = -1) {
    if (progress) progress(stage, received, expected);
  };
  // Checked before the lock is taken, so a machine without a release never waits on the folder.
  if (settings.archiveName.empty()) return Result(UpdateStatus::kNotListed, store, "deno has no release for this machine");
  std::string base = settings.source;
  if (base.empty() || base.back() != '/') base.push_back('/');

  tell(UpdateStage::kWaiting);
  // The optional holds the lock until the function returns, so Install below runs under it as
  // RuntimeStore::Install requires.
  const std::optional<StoreLock> lock = StoreLock::Take(store.folder(), settings.lockWaitSeconds, stop);
  if (!lock) {
    // A failed take is reported as kStopped only when stop was raised; otherwise the wait ran out
    // and the folder counts as busy.
    if (stop != nullptr && stop->load()) return Result(UpdateStatus::kStopped, store, "stopped");
    return Result(UpdateStatus::kBusy, store, "the folder " + store.folder() + " could not be locked");
  }

  tell(UpdateStage::kChecking);
  const std::string sumAddress = base + settings.archiveName + kRuntimeSumSuffix;
  const BodyFetch sum = FetchBody(sumAddress, settings.sumLimits, {}, stop, settings.proxy);
  if (sum.status == BodyFetch::Status::kStopped) return Result(UpdateStatus::kStopped, store, "stopped");
  if (sum.status != BodyFetch::Status::kOk) return Result(UpdateStatus::kNoSums, store, sumAddress + ": " + sum.why);
  const std::string wanted = ArchiveSum(sum.body, settings.archiveName);
  if (wanted.empty()) {
    return Result(UpdateStatus::kNotListed, store, sumAddress + " gives no checksum for " + settings.archiveName);
  }
  const std::optional<InstalledRuntime> installed = store.Installed();
  // A release whose recorded sum is unknown (empty) never equals a parsed 64-digit sum, so it is
  // always replaced.
  if (installed && installed->archiveSum == wanted) return Result(UpdateStatus::kCurrent, store);

  tell(UpdateStage::kDownloading);
  const std::string address = base + settings.archiveName;
  const BodyFetch archive = FetchBody(
      address, settings.archiveLimits,
      [&tell](std::int64_t received, std::int64_t expected) { tell(UpdateStage::kDownloading, received, expected); },
      stop, settings.proxy);
  if (archive.status == BodyFetch::Status::kStopped) return Result(UpdateStatus::kStopped, store, "stopped");
  if (archive.status != BodyFetch::Status::kOk) {
    return Result(UpdateStatus::kDownloadFailed, store, address + ": " + archive.why);
  }
  // The mismatch is caught before Install is called, so nothing in the folder changes.
  if (Sha256Hex(archive.body) != wanted) {
    return Result(UpdateStatus::kChecksumMismatch, store, address + " does not match its checksum in " + sumAddress);
  }

  tell(UpdateStage::kInstalling);
  const InstallResult install = store.Install(archive.body, wanted, stop);
  // A failed install while stop is set is reported as kStopped rather than as the install's own
  // failure.
  if (install.status != InstallStatus::kInstalled && stop != nullptr && stop->load()) {
    return Result(UpdateStatus::kStopped, store, "stopped");
  }
  const UpdateStatus status = UpdateStatusOfInstall(install.status);
  // why is left empty on success so that callers see a reason only for outcomes that are not
  // kUpdated.
  return Result(status, store, status == UpdateStatus::kUpdated ? std::string() : install.why);
}
