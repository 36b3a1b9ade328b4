/*
 * Keeps the copy of the extractor that a folder runs: release files named by version, a symbolic
 * link naming the one in use, and temporary files from installs in progress. Install writes the
 * release to a temporary file, makes it executable and probes it. It then renames the file to a
 * versioned name, swaps the link by renaming a fresh temporary link over it, and probes again
 * through the link. Finally it either points the link back at the old copy or removes the
 * leftovers. Installed reads the link back and returns the copy only when the folder, the link and
 * the file pass UntrustedEntry and the file is a plain file. LastCheck and MarkChecked share the
 * modification time of a "last-check" file, and StoreLock lets one process at a time change the
 * folder through flock on ".lock".
 */
#include "extractor/extractor_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "extractor/extractor_version.h"

namespace {

// RemoveLeftovers deletes every entry starting with this prefix, and kLinkPrefix also starts with
// it.
constexpr std::string_view kTemporaryPrefix = ".yt-dlp-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::string_view kLinkPrefix = ".yt-dlp-link-";
constexpr char kLastCheckName[] = "last-check";
constexpr char kLockName[] = ".lock";

// "yt-dlp-" then the version, and perhaps "-" and more.
std::string ReleasePrefix() { return std::string(kExtractorName) + "-"; }

// The version in a release file's name; empty when it is not one.
std::string VersionOfName(const std::string& name) {
  const std::string prefix = ReleasePrefix();
  // Only names starting with "yt-dlp-" count, so the link "yt-dlp" itself and the dotted
  // temporaries give an empty version.
  if (name.rfind(prefix, 0) != 0) return std::string();
  const std::string rest = name.substr(prefix.size());
  // The version ends at the first "-" after the prefix, so "yt-dlp-2099.01.01-2" gives
  // "2099.01.01" before CleanVersion.
  return CleanVersion(rest.substr(0, rest.find('-')));
}

// Reads errno when called, so it must run before any later system call such as the unlink after
// some failures.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Flushes the folder's entries so that a finished rename lasts; callers ignore the result.
bool SyncDirectory(const Path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Drops one trailing slash but keeps "/", so that lstat judges the folder entry itself rather than
// following a link through the slash.
Path WithoutSlash(const Path& folder) {
  return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

// Lists every entry, "." and ".." included, and those match neither a release nor a temporary
// name; a folder that cannot be opened gives an empty list, so nothing is removed.
std::vector<std::string> Names(const Path& folder) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
  ::closedir(directory);
  return names;
}

}  // namespace

// Uses lstat, so a symbolic link is judged as itself and not by its target; a failed lstat is also
// a reason not to trust.
std::string UntrustedEntry(const Path& path, bool checkMode) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return ErrnoText("cannot look at " + path);
  if (status.st_uid != ::geteuid()) {
    return path + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
  }
  // Only the group and other write bits count; the owner's bits are not looked at.
  if (checkMode && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path + " may be written by other users";
  return std::string();
}


Path OwnExtractorFolder() {
  const char* state = std::getenv("STATE_DIRECTORY");
  // A relative value is ignored; for "/var/lib/a:/var/lib/b" only the first entry is kept, giving
  // "/var/lib/a/extractor/".
  if (state != nullptr && *state == '/') {
    std::string first(state);
    first = first.substr(0, first.find(':'));
    if (first.back() != '/') first.push_back('/');
    return first + "extractor/";
  }
  return UserDataDirectory("extractor");
}

ExtractorStore::ExtractorStore(Path folder, ExtractorProber probe)
    : folder_(std::move(folder)), probe_(std::move(probe)) {
  // An empty folder stays empty, and every public method then returns early.
  if (!folder_.empty() && folder_.back() != '/') folder_.push_back('/');
}

std::optional<InstalledExtractor> ExtractorStore::Installed(std::string* why) const {
  if (folder_.empty()) return std::nullopt;
  const Path link = folder_ + std::string(kExtractorName);
  char target[4096];
  // One byte of the buffer is held back; a missing link or a readlink error gives -1 and so no
  // copy.
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return std::nullopt;
  const std::string name(target, static_cast<std::size_t>(length));
  const std::string version = VersionOfName(name);
  // A target containing "/" could lead outside the folder, so it counts as no copy.
  if (version.empty() || name.find('/') != std::string::npos || !FileExists(folder_ + name)) return std::nullopt;
  struct stat file {};
  // Checks run in this order: the folder with its mode, the link by owner only, then the file with
  // its mode; the first reason found is kept.
  std::string untrusted = UntrustedEntry(WithoutSlash(folder_), true);
  if (untrusted.empty()) untrusted = UntrustedEntry(link, false);
  if (untrusted.empty()) untrusted = UntrustedEntry(folder_ + name, true);
  // lstat does not follow links, so a target that is itself a link or a directory is refused.
  if (untrusted.empty() && (::lstat((folder_ + name).c_str(), &file) != 0 || !S_ISREG(file.st_mode))) {
    untrusted = folder_ + name + " is not a plain file";
  }
  if (!untrusted.empty()) {
    if (why != nullptr) *why = std::move(untrusted);
    return std::nullopt;
  }
  return InstalledExtractor{link, folder_ + name, version};
}

bool ExtractorStore::PointLinkAt(const std::string& name) {
  // Shared by all stores in the process, so two calls never pick the same name; the pid separates
  // processes.
  static std::atomic<unsigned> calls{0};
  for (int tries = 0; tries < 100; ++tries) {
    const Path temporary = folder_ + std::string(kLinkPrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(calls.fetch_add(1));
    // A name left over from an earlier run gives EEXIST, and the next counter value is tried, up
    // to 100 times.
    if (::symlink(name.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(temporary.c_str(), (folder_ + std::string(kExtractorName)).c_str()) != 0) {
      ::unlink(temporary.c_str());
      return false;
    }
    SyncDirectory(folder_);
    return true;
  }
  return false;
}

void ExtractorStore::RemoveLeftovers(const std::string& keep, const std::string& alsoKeep) {
  for (const std::string& name : Names(folder_)) {
    const bool release = !VersionOfName(name).empty();
    const bool temporary = name.rfind(kTemporaryPrefix, 0) == 0 || name.rfind(kLinkPrefix, 0) == 0;
    // The link, "last-check" and ".lock" match neither test and stay.
    if ((release && name != keep && name != alsoKeep) || temporary) ::unlink((folder_ + name).c_str());
  }
}

InstallResult ExtractorStore::Install(std::string_view release, const std::atomic<bool>* stop, bool allowOlder) {
  const auto stopping = [stop] { return stop != nullptr && stop->load(); };
  InstallResult result;
  if (folder_.empty()) {
    result.why = "no home folder is known to keep a copy in";
    return result;
  }
  if (!MakeDirectories(folder_.substr(0, folder_.size() - 1))) {
    result.why = ErrnoText("cannot make " + folder_);
    return result;
  }
  // This check runs before anything is written; like every early failure that sets no status, it
  // leaves kNotWritable.
  if (std::string untrusted = UntrustedEntry(WithoutSlash(folder_), true); !untrusted.empty()) {
    result.why = untrusted + "; the folder is not used";
    return result;
  }
  const std::string_view parts[] = {release};
  const Path temporary = WriteNewFile(folder_, kTemporaryPrefix, kTemporarySuffix, parts);
  if (temporary.empty()) {
    result.why = ErrnoText("cannot write a new file in " + folder_);
    return result;
  }
  if (::chmod(temporary.c_str(), 0755) != 0) {
    result.why = ErrnoText("cannot make " + temporary + " executable");
    ::unlink(temporary.c_str());
    return result;
  }
  // If a stop is asked for during this probe, its failure counts as broken off rather than as a
  // bad release.
  const ExtractorProbe fresh = probe_(temporary);
  if (!fresh.started) {
    ::unlink(temporary.c_str());
    result.status = stopping() ? InstallStatus::kNotWritable : InstallStatus::kDoesNotStart;
    result.why = stopping() ? std::string("stopped") : "the new copy " + fresh.why;
    return result;
  }
  result.version = fresh.version;

  const std::optional<InstalledExtractor> previous = Installed();
  // Equal versions pass, so reinstalling the same release is no downgrade.
  if (previous && !allowOlder && CompareVersions(fresh.version, previous->version) < 0) {
    ::unlink(temporary.c_str());
    result.status = InstallStatus::kOlder;
    result.why = "the release is version " + fresh.version + ", older than the copy in use (" + previous->version +
                 "); it is installed only when a downgrade is asked for";
    return result;
  }
  // file is folder_ + name, so cutting off the folder's length leaves the bare name.
  const std::string previousName = previous ? previous->file.substr(folder_.size()) : std::string();
  // A copy of the same version already in use keeps its name until the link
  // has moved on, so that the rollback still has it.
  std::string name = ReleasePrefix() + fresh.version;
  // At n == 2 only a clash with the name in use moves on; after that, taken names are skipped too.
  // For example, reinstalling 2099.01.01 over "yt-dlp-2099.01.01" gives "-2", or "-3" when "-2"
  // exists.
  for (unsigned n = 2; name == previousName || (n > 2 && FileExists(folder_ + name)); ++n) {
    name = ReleasePrefix() + fresh.version + "-" + std::to_string(n);
  }
  if (::rename(temporary.c_str(), (folder_ + name).c_str()) != 0) {
    result.why = ErrnoText("cannot name the new copy " + folder_ + name);
    ::unlink(temporary.c_str());
    return result;
  }
  SyncDirectory(folder_);
  if (!PointLinkAt(name)) {
    result.why = ErrnoText("cannot point " + folder_ + std::string(kExtractorName) + " at the new copy");
    ::unlink((folder_ + name).c_str());
    return result;
  }
  // Probed again through the link, the way readers will run it.
  const ExtractorProbe linked = probe_(folder_ + std::string(kExtractorName));
  if (!linked.started && !stopping()) {
    result.status = InstallStatus::kRolledBack;
    result.why = "the new copy, run through " + folder_ + std::string(kExtractorName) + ", " + linked.why;
    // The new file is removed only once the link names the old copy again. When re-pointing fails,
    // the link and both files stay and the status is still kRolledBack.
    if (previous && PointLinkAt(previousName)) {
      ::unlink((folder_ + name).c_str());
    } else if (!previous) {
      ::unlink((folder_ + std::string(kExtractorName)).c_str());
      ::unlink((folder_ + name).c_str());
    }
    return result;
  }
  // This point is also reached when a stop broke off the second probe, and the new copy then
  // stays.
  RemoveLeftovers(name, previousName);
  result.status = InstallStatus::kInstalled;
  return result;
}

std::optional<std::chrono::system_clock::time_point> ExtractorStore::LastCheck() const {
  if (folder_.empty()) return std::nullopt;
  struct stat status;
  if (::stat((folder_ + kLastCheckName).c_str(), &status) != 0) return std::nullopt;
  // Only whole seconds are kept, and stat follows a link at this name.
  return std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
}

bool ExtractorStore::MarkChecked() {
  if (folder_.empty()) return false;
  if (!MakeDirectories(folder_.substr(0, folder_.size() - 1))) return false;
  // There is no O_TRUNC, so an existing file keeps its content and only its times change.
  const int fd = ::open((folder_ + kLastCheckName).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Null times set both times to now, which LastCheck reads back.
  const bool touched = ::futimens(fd, nullptr) == 0;
  ::close(fd);
  return touched;
}

StoreLock::~StoreLock() {
  // Closing the descriptor releases the flock; a moved-from lock holds -1.
  if (fd_ >= 0) ::close(fd_);
}

std::optional<StoreLock> StoreLock::Take(const Path& folder, int waitSeconds, const std::atomic<bool>* stop) {
  if (folder.empty()) return std::nullopt;
  if (!MakeDirectories(folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder)) return std::nullopt;
  const Path path = (folder.back() == '/' ? folder : folder + "/") + kLockName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  // The lock owns fd from here, so every early return closes it.
  StoreLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  // Tries without blocking every 50 ms, checking the stop flag and the deadline between tries;
  // with waitSeconds 0, exactly one try is made.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
    if ((stop != nullptr && stop->load()) || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lock;
}
