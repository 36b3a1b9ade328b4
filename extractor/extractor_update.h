// Bringing the own copy of the extractor up to date from its release
// address: the release's SHA2-256SUMS first, and the release file only when
// its checksum differs from the copy's; the file is checked against it and
// installed through ExtractorStore.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "fetch/fetch_body.h"
#include "extractor/extractor_store.h"

// Where the latest release's files are fetched from, unless told otherwise.
inline constexpr char kDefaultUpdateSource[] = "https://github.com/yt-dlp/yt-dlp/releases/latest/download/";
// The release's list of checksums, beside the release file.
inline constexpr char kReleaseSumsName[] = "SHA2-256SUMS";

struct UpdateSettings {
  std::string source = kDefaultUpdateSource;  // a base address; "/" is added when missing
  BodyFetchLimits sumsLimits{std::int64_t{1} << 20, 30, 120};
  BodyFetchLimits releaseLimits{std::int64_t{128} << 20, 30, 1800};
  int lockWaitSeconds = 600;  // for another process updating the same folder
  bool allowDowngrade = false;  // install a release older than the copy in use
  // "SCHEME://[USER:PASSWORD@]HOST:PORT" that the downloads go through; empty: directly.
  std::string proxy;
};

enum class UpdateStatus {
  kUpdated,           // a new copy is installed
  kCurrent,           // the copy has the release's checksum: nothing was downloaded
  kBusy,              // another process kept the folder locked, or it could not be locked
  kNoSums,            // the checksum list could not be fetched
  kNotListed,         // the list names no release file
  kDownloadFailed,    // the release file could not be fetched whole
  kChecksumMismatch,  // what arrived is not what the list says
  kDoesNotStart,      // the new copy did not print a version; the old one stays
  kOlder,             // the release is older than the copy in use, and no downgrade was asked for
  kNotWritable,       // the folder or a file in it could not be written
  kStopped,           // told to stop
};

// Where an update has got to, for a progress display.
enum class UpdateStage { kWaiting, kChecking, kDownloading, kInstalling };

struct UpdateResult {
  UpdateStatus status = UpdateStatus::kNoSums;
  std::string version;  // the own copy's version afterwards; empty when there is none
  std::string why;      // English; empty when updated or current
};

// Called as the update goes on; the byte counts matter while downloading
// (expected is -1 when the server did not say).
using UpdateProgress = std::function<void(UpdateStage stage, std::int64_t received, std::int64_t expected)>;

// Brings `store`'s copy up to date from `settings.source`, holding the
// folder's lock throughout. Gives up when `stop` (may be null) becomes true.
// Every failure leaves the copy in use as it was.
UpdateResult UpdateOwnExtractor(ExtractorStore& store, const UpdateSettings& settings,
                                const UpdateProgress& progress = {}, const std::atomic<bool>* stop = nullptr);

// A short English name of a status ("updated", "checksum-mismatch", ...), as
// polvane-service --update-extractor prints it.
// What an install's outcome means for an update: installed is updated, a copy
// that does not start (or was rolled back) is kDoesNotStart, an older release
// kOlder, anything else kNotWritable.
UpdateStatus UpdateStatusOfInstall(InstallStatus status);

const char* UpdateStatusName(UpdateStatus status);
