// Bringing the own deno up to date from its release address: the archive's
// ".sha256sum" first, and the archive only when its checksum differs from
// the one the copy in use came from; the archive is checked against it and
// installed through RuntimeStore.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "extractor/extractor_update.h"
#include "extractor/runtime_store.h"

// Where deno's latest release is fetched from, unless a mirror is named.
inline constexpr char kDefaultRuntimeSource[] = "https://github.com/denoland/deno/releases/latest/download/";
// The checksum file beside the archive: the archive's name + this.
inline constexpr char kRuntimeSumSuffix[] = ".sha256sum";

// The release archive for this machine: "deno-x86_64-unknown-linux-gnu.zip",
// or the aarch64 one; empty on machines deno has no release for.
std::string DenoArchiveName();

struct RuntimeUpdateSettings {
  std::string source = kDefaultRuntimeSource;  // a base address; "/" is added when missing
  std::string archiveName = DenoArchiveName();
  BodyFetchLimits sumLimits{std::int64_t{64} << 10, 30, 120};
  BodyFetchLimits archiveLimits{std::int64_t{256} << 20, 30, 1800};
  int lockWaitSeconds = 600;  // for another process updating the same folder
  std::string proxy;          // as UpdateSettings::proxy
};

// The runtime's settings that go with the extractor's: a mirror named for
// the extractor (--update-source) holds the runtime too; otherwise deno's
// own release address.
RuntimeUpdateSettings RuntimeSettingsFor(const UpdateSettings& update);

// The SHA-256 that a ".sha256sum" file gives for `archiveName`: its first
// word, 64 hex digits, when the name after it (if any, a path's last part)
// is that archive's. Empty otherwise.
std::string ArchiveSum(std::string_view sumFile, std::string_view archiveName);

// Brings `store`'s runtime up to date from `settings.source`, holding the
// folder's lock throughout; the statuses are the extractor's (kNoSums: the
// checksum file could not be fetched or read). Gives up when `stop` (may be
// null) becomes true. Every failure leaves the runtime in use as it was.
UpdateResult UpdateOwnRuntime(RuntimeStore& store, const RuntimeUpdateSettings& settings,
                              const UpdateProgress& progress = {}, const std::atomic<bool>* stop = nullptr);
