// The service's own copy of the extractor. One folder holds the release files
// it installed, each named "yt-dlp-VERSION", and the symbolic link "yt-dlp"
// naming the one in use; the one before it stays for a rollback. A new copy
// is written to an exclusive temporary file, flushed, checked to start, given
// its name, and then the link is switched by a rename, so that a reader sees
// either the old copy or the new one, never part of one.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "extractor/extractor_probe.h"

// The release file's name, and the link's.
inline constexpr std::string_view kExtractorName = "yt-dlp";

// Why the entry at `path` (a link not followed) may not hold what this
// program runs: another user owns it, or, with `checkMode`, its group or
// others may write it (a link's own mode means nothing); empty when it may.
std::string UntrustedEntry(const Path& path, bool checkMode);

// The folder of the own copy, ending in "/", not created here: the system
// service's state folder + "extractor/" when STATE_DIRECTORY is set (its
// first entry), else UserDataDirectory("extractor"). Empty when the user has
// no known home: then there is no own copy.
Path OwnExtractorFolder();

struct InstalledExtractor {
  Path link;            // the folder + "yt-dlp"
  Path file;            // the release file the link names: what to run, so that
                        // a run keeps its file while an update moves the link
  std::string version;  // as that file reported when it was installed
};

enum class InstallStatus {
  kInstalled,
  kNotWritable,    // the folder or a file in it could not be made; see why
  kDoesNotStart,   // the new copy printed no version; the old one stays
  kOlder,          // the new copy is older than the one in use, which stays
  kRolledBack,     // run through the link it failed: the link names the old copy again
};

struct InstallResult {
  InstallStatus status = InstallStatus::kNotWritable;
  std::string version;  // the new copy's, when it started
  std::string why;      // English; empty when installed
};

class ExtractorStore {
 public:
  // `folder` ends in "/". `probe` asks a program for its version.
  explicit ExtractorStore(Path folder, ExtractorProber probe = ProbeExtractor);

  const Path& folder() const { return folder_; }

  // The copy in use; nothing when there is none (no link, or the file it
  // names is gone or not named like a release file) or when it may not be
  // trusted: the folder, the link or the release file belongs to another
  // user, or the folder or the file may be written by group or others
  // (`why`, when given, then says so in English).
  std::optional<InstalledExtractor> Installed(std::string* why = nullptr) const;

  // Installs `release` (the whole file) as the copy in use, as described
  // above, keeping the copy in use until now for a rollback and removing any
  // older ones and temporary files left by an interrupted install. Call it
  // with the folder locked (StoreLock). When `stop` (may be null) is true by
  // the time a check of the new copy fails, the check was broken off rather
  // than failed: before the link moved, nothing is installed (kNotWritable,
  // "stopped"); after, the new copy, which started once already, stays.
  // A copy older than the one in use is not installed (kOlder) unless
  // `allowOlder`. A folder another user owns or may write is not used
  // (kNotWritable).
  InstallResult Install(std::string_view release, const std::atomic<bool>* stop = nullptr, bool allowOlder = false);

  // When the daily update last ran; nothing when never.
  std::optional<std::chrono::system_clock::time_point> LastCheck() const;
  // Notes that the daily update runs now; false when that cannot be noted.
  bool MarkChecked();

 private:
  // Points the link at `name` (a file in the folder); false on failure.
  bool PointLinkAt(const std::string& name);
  void RemoveLeftovers(const std::string& keep, const std::string& alsoKeep);

  Path folder_;
  ExtractorProber probe_;
};

// The lock that lets one process at a time change the folder: flock() on
// its ".lock" file, released when the object goes.
class StoreLock {
 public:
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  // Takes the lock, making the folder when missing, waiting at most
  // `waitSeconds` for another holder and giving up when `stop` (may be
  // null) becomes true; nothing when it was not taken.
  static std::optional<StoreLock> Take(const Path& folder, int waitSeconds, const std::atomic<bool>* stop = nullptr);

  StoreLock(StoreLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

 private:
  explicit StoreLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};
