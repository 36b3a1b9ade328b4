/*
 * Keeps the own deno as release folders plus one symbolic link pointing at the program in use.
 * Install unpacks an archive into a temporary folder and asks the new program its version. It then
 * renames the folder, swings the link with PointLinkAt, asks again through the link, rolls back on
 * failure and clears leftovers. Installed reads the link back and refuses it when any entry on the
 * way fails UntrustedEntry. LastCheck and MarkChecked keep the update note in the same folder.
 */
#include "extractor/runtime_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "extractor/extractor_run.h"
#include "extractor/extractor_version.h"
#include "extractor/zip_member.h"

namespace {

// Entries starting with these prefixes are scratch, deleted by RemoveLeftovers on the next
// successful install.
constexpr std::string_view kTemporaryPrefix = ".deno-new-";
constexpr std::string_view kLinkPrefix = ".deno-link-";
constexpr char kSumName[] = "archive-sha256";
// deno is about 130 MB unpacked.
constexpr std::uint64_t kMaxProgramBytes = std::uint64_t{1} << 30;
constexpr int kVersionTimeLimitMs = 30000;
// DenoVersion tries up to 50 times, 20 ms apart: about a second of waiting.
constexpr int kBusyTries = 50;

std::string ReleasePrefix() { return std::string(kRuntimeName) + "-"; }

// The version in a release folder's name ("deno-2.9.6", "deno-2.9.6-2"); empty when it is not one.
std::string VersionOfName(const std::string& name) {
  // For "deno-2.9.6-2" the rest is "2.9.6-2" and only "2.9.6" goes to CleanVersion; a name without
  // the prefix gives empty.
  if (name.rfind(ReleasePrefix(), 0) != 0) return std::string();
  const std::string rest = name.substr(ReleasePrefix().size());
  return CleanVersion(rest.substr(0, rest.find('-')));
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// fsync on the folder itself makes a rename or new link in it last across a crash; a folder that
// cannot be opened is left unsynced.
void SyncDirectory(const Path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::vector<std::string> Names(const Path& folder) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);
  return names;
}

// Removes the folder and the files in it (a release folder holds no more).
void RemoveFlatFolder(const Path& folder) {
  for (const std::string& name : Names(folder)) ::unlink((folder + "/" + name).c_str());
  ::rmdir(folder.c_str());
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

Path OwnRuntimeFolder() {
  const char* state = std::getenv("STATE_DIRECTORY");
  // STATE_DIRECTORY may list several folders separated by colons; only the first is used, and only
  // when absolute, so "/a:/b" gives "/a/runtime/".
  if (state != nullptr && *state == '/') {
    std::string first(state);
    first = first.substr(0, first.find(':'));
    if (first.back() != '/') first.push_back('/');
    return first + "runtime/";
  }
  return UserDataDirectory("runtime");
}

std::string DenoVersion(const Path& program) {
  RunLimits limits;
  limits.timeLimitMs = kVersionTimeLimitMs;
  limits.maxOutputBytes = 4096;
  RunResult run = RunExtractor({program, "--version"}, limits);
  // A file just written may be busy a moment while another thread's child still holds it.
  for (int tries = 1; run.status == RunStatus::kNotStarted && run.error == ETXTBSY && tries < kBusyTries; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run = RunExtractor({program, "--version"}, limits);
  }
  if (run.status != RunStatus::kExited || run.exitCode != 0) return std::string();
  const std::string line = FirstLine(run.output);
  const std::string prefix = std::string(kRuntimeName) + " ";
  // The first line must begin with the runtime name and a blank; the next word is the version, so
  // "NAME 2.9.6 extra" gives 2.9.6.
  if (line.rfind(prefix, 0) != 0) return std::string();
  std::string version = line.substr(prefix.size());
  return CleanVersion(version.substr(0, version.find(' ')));
}

RuntimeStore::RuntimeStore(Path folder, RuntimeVersionAsker ask) : folder_(std::move(folder)), ask_(std::move(ask)) {
  // An empty folder stays empty; any other gets a trailing slash, which the path joins below rely
  // on.
  if (!folder_.empty() && folder_.back() != '/') folder_.push_back('/');
}

std::optional<InstalledRuntime> RuntimeStore::Installed() const {
  char target[4096];
  const ssize_t length = ::readlink(link().c_str(), target, sizeof target - 1);
  if (length <= 0) return std::nullopt;
  const std::string name(target, static_cast<std::size_t>(length));
  // "deno-VERSION/deno"
  const std::size_t slash = name.find('/');
  // The target must be relative, "RELEASE/NAME", with the program name after the first slash; a
  // link aimed elsewhere reads as no install.
  if (slash == std::string::npos || name.substr(slash + 1) != kRuntimeName) return std::nullopt;
  const std::string release = name.substr(0, slash);
  const std::string version = VersionOfName(release);
  if (version.empty() || !FileExists(folder_ + name)) return std::nullopt;
  // Nothing another user owns or may write is run.
  const Path folder = folder_.size() > 1 ? folder_.substr(0, folder_.size() - 1) : folder_;
  for (const auto& [entry, checkMode] : {std::pair{folder, true}, std::pair{link(), false},
                                         std::pair{folder_ + release, true}, std::pair{folder_ + name, true}}) {
    if (!UntrustedEntry(entry, checkMode).empty()) return std::nullopt;
  }
  const Bytes sum = ReadWholeFile(folder_ + release + "/" + kSumName);
  return InstalledRuntime{link(), folder_ + release + "/", version,
                          FirstLine(std::string(sum.begin(), sum.end()))};
}

bool RuntimeStore::PointLinkAt(const std::string& target) {
  // The counter is shared by all stores in the process and the pid separates processes; EEXIST
  // just moves to the next name, up to 100 tries.
  static std::atomic<unsigned> calls{0};
  for (int tries = 0; tries < 100; ++tries) {
    const Path temporary = folder_ + std::string(kLinkPrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(calls.fetch_add(1));
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // rename replaces the link in one step, so readers see the old target or the new one, never no
    // link.
    if (::rename(temporary.c_str(), link().c_str()) != 0) {
      ::unlink(temporary.c_str());
      return false;
    }
    SyncDirectory(folder_);
    return true;
  }
  return false;
}

void RuntimeStore::RemoveLeftovers(const std::string& keep, const std::string& alsoKeep) {
  for (const std::string& name : Names(folder_)) {
    if (name.rfind(kLinkPrefix, 0) == 0) {
      ::unlink((folder_ + name).c_str());
    } else if (name.rfind(kTemporaryPrefix, 0) == 0 || (!VersionOfName(name).empty() && name != keep && name != alsoKeep)) {
      RemoveFlatFolder(folder_ + name);
    }
  }
}

InstallResult RuntimeStore::Install(std::string_view archive, const std::string& archiveSum,
                                    const std::atomic<bool>* stop) {
  const auto stopping = [stop] { return stop != nullptr && stop->load(); };
  InstallResult result;
  if (!MakeDirectories(folder_.substr(0, folder_.size() - 1))) {
    result.why = ErrnoText("cannot make " + folder_);
    return result;
  }
  std::string pattern = folder_ + std::string(kTemporaryPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    result.why = ErrnoText("cannot make a new folder in " + folder_);
    return result;
  }
  // Readable by all, as the extractor's own copies are.
  ::chmod(pattern.c_str(), 0755);
  const Path temporary = pattern + "/";
  // Only the member named as the runtime is unpacked, up to kMaxProgramBytes (1 GiB).
  const ZipUnpack unpacked = UnpackZipMember(archive, std::string(kRuntimeName), temporary + std::string(kRuntimeName),
                                             kMaxProgramBytes);
  if (!unpacked.ok) {
    RemoveFlatFolder(pattern);
    result.status = InstallStatus::kDoesNotStart;
    result.why = unpacked.why;
    return result;
  }
  const std::string_view sumParts[] = {archiveSum, "\n"};
  if (!WriteWholeFileParts(temporary + kSumName, sumParts)) {
    RemoveFlatFolder(pattern);
    result.why = ErrnoText("cannot write in " + temporary);
    return result;
  }
  // The unpacked program must print its version before it is moved into place; an empty answer
  // discards the folder.
  const std::string version = ask_(temporary + std::string(kRuntimeName));
  if (version.empty()) {
    RemoveFlatFolder(pattern);
    result.status = stopping() ? InstallStatus::kNotWritable : InstallStatus::kDoesNotStart;
    result.why = stopping() ? std::string("stopped") : "the new runtime printed no version";
    return result;
  }
  result.version = version;

  const std::optional<InstalledRuntime> previous = Installed();
  const std::string previousName =
      previous ? previous->release.substr(folder_.size(), previous->release.size() - folder_.size() - 1) : std::string();
  std::string name = ReleasePrefix() + version;
  // A reinstall of the version in use never reuses its folder: with "deno-2.9.6" in use, 2.9.6
  // becomes "deno-2.9.6-2", or the first higher suffix not on disk; an unused bare name is
  // replaced below instead.
  for (unsigned n = 2; name == previousName || (n > 2 && FileExists(folder_ + name)); ++n) {
    name = ReleasePrefix() + version + "-" + std::to_string(n);
  }
  // A folder of that name left by an older install that is not in use goes.
  if (FileExists(folder_ + name)) RemoveFlatFolder(folder_ + name);
  if (::rename(pattern.c_str(), (folder_ + name).c_str()) != 0) {
    result.why = ErrnoText("cannot name the new runtime " + folder_ + name);
    RemoveFlatFolder(pattern);
    return result;
  }
  SyncDirectory(folder_);
  // The folder is renamed before the link moves, so the link never points into a temporary folder.
  if (!PointLinkAt(name + "/" + std::string(kRuntimeName))) {
    result.why = ErrnoText("cannot point " + link() + " at the new runtime");
    RemoveFlatFolder(folder_ + name);
    return result;
  }
  if (ask_(link()).empty() && !stopping()) {
    result.status = InstallStatus::kRolledBack;
    result.why = "the new runtime, run through " + link() + ", printed no version";
    // If the old link cannot be restored, the new folder is kept, since the link still points into
    // it.
    if (previous && PointLinkAt(previousName + "/" + std::string(kRuntimeName))) {
      RemoveFlatFolder(folder_ + name);
    } else if (!previous) {
      ::unlink(link().c_str());
      RemoveFlatFolder(folder_ + name);
    }
    return result;
  }
  // The previous release stays beside the new one; all older ones go.
  RemoveLeftovers(name, previousName);
  result.status = InstallStatus::kInstalled;
  return result;
}

std::optional<std::chrono::system_clock::time_point> RuntimeStore::LastCheck() const {
  // The same note, kept the same way, as the extractor's folder has.
  return ExtractorStore(folder_).LastCheck();
}

bool RuntimeStore::MarkChecked() { return ExtractorStore(folder_).MarkChecked(); }
