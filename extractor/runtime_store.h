// The service's own copy of deno, the JavaScript runtime it gives the
// extractor when this machine has none the extractor supports. Each release
// is unpacked into a folder "deno-VERSION/" of its own, holding the program
// "deno" and "archive-sha256" (the SHA-256 of the archive it came from);
// the symbolic link "deno" names "deno-VERSION/deno" of the one in use, and
// the release before it stays for a rollback. A release is unpacked into a
// temporary folder, checked to start, given its name, and then the link is
// switched by a rename, so that the extractor sees the old program or the
// new one, never part of one.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "extractor/extractor_store.h"
#include "platform/system.h"

// The program's name in a release, and the link's.
inline constexpr std::string_view kRuntimeName = "deno";

// The folder of the own runtime, ending in "/", not created here: the system
// service's state folder + "runtime/" when STATE_DIRECTORY is set, else
// UserDataDirectory("runtime").
Path OwnRuntimeFolder();

// The version `program --version` prints ("deno 2.9.6 (stable, ...)" gives
// "2.9.6"); empty when it does not start or prints something else.
std::string DenoVersion(const Path& program);
using RuntimeVersionAsker = std::function<std::string(const Path& program)>;

struct InstalledRuntime {
  Path link;               // the folder + "deno": what to give the extractor
  Path release;            // the release folder the link leads into, ending in "/"
  std::string version;     // from the release folder's name
  std::string archiveSum;  // the SHA-256 of the archive it came from; empty when unknown
};

class RuntimeStore {
 public:
  // `folder` ends in "/" (added when missing).
  explicit RuntimeStore(Path folder, RuntimeVersionAsker ask = DenoVersion);

  const Path& folder() const { return folder_; }
  // The link to the program in use, whether or not it exists.
  Path link() const { return folder_ + std::string(kRuntimeName); }

  // The release in use; nothing when there is none, or when the folder, the
  // link, the release folder or its program belongs to another user or may be
  // written by others.
  std::optional<InstalledRuntime> Installed() const;

  // Unpacks the program of the zip archive `archive` (whose SHA-256 is
  // `archiveSum`) and installs it as described above, keeping the release in
  // use until now for a rollback and removing older ones and what an
  // interrupted install left. Call it with the folder locked (StoreLock).
  // kDoesNotStart when the archive holds no program that prints a version
  // (the old one stays); kRolledBack when it failed through the link.
  InstallResult Install(std::string_view archive, const std::string& archiveSum,
                        const std::atomic<bool>* stop = nullptr);

  // When the runtime's update last ran; nothing when never.
  std::optional<std::chrono::system_clock::time_point> LastCheck() const;
  // Notes that it runs now; false when that cannot be noted.
  bool MarkChecked();

 private:
  bool PointLinkAt(const std::string& target);
  void RemoveLeftovers(const std::string& keep, const std::string& alsoKeep);

  Path folder_;
  RuntimeVersionAsker ask_;
};
