/*
 * Implements the system services with POSIX and Linux calls. Writes go through a loop that retries
 * on EINTR. New files get hexadecimal names that start from the monotonic clock plus a call
 * counter. Finished files are moved into place by rename, or by renameat2 with RENAME_NOREPLACE
 * (falling back to a hard link) when nothing may be replaced. Folders come from the environment
 * first, then the password database.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/paths.h"

namespace {

// A "/" is added only when missing, so an empty path becomes "/".
Path WithSlash(Path directory) {
  if (directory.empty() || directory.back() != '/') directory.push_back('/');
  return directory;
}

// An empty variable counts as unset, so TMPDIR="" still gives the fallback.
Path EnvironmentOr(const char* name, const Path& fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? Path(value) : fallback;
}

// Writes every part to the file; false when a write fails.
bool WriteParts(int fd, std::span<const std::string_view> parts) {
  for (std::string_view part : parts) {
    while (!part.empty()) {
      const ssize_t put = ::write(fd, part.data(), part.size());
      // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
      // cannot spin.
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      part.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  return true;
}

// How many names WriteNewFile tries before it gives up.
constexpr std::uint32_t kNameTries = 1u << 16;

// The number the next generated file name starts from: the clock, moved on by
// each call so that calls within one millisecond start apart.
std::uint32_t FirstNameNumber() {
  static std::atomic<std::uint32_t> calls{0};
  // Two calls in the same millisecond start apart: at uptime 5000 the first starts at 5000 and the
  // second at 5001. The sum wraps modulo 2^32.
  return static_cast<std::uint32_t>(UptimeMs()) + calls.fetch_add(1);
}

std::string HexName(std::uint32_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "%x", n);
  return name;
}

}  // namespace

bool MakeDirectories(const Path& directory) {
  // Each prefix that ends before a "/" is created in turn, starting past the first character so a
  // leading "/" is skipped. Failures, including folders that already exist, are ignored; only the
  // final stat decides the result.
  for (std::size_t slash = directory.find('/', 1); slash != Path::npos;
       slash = directory.find('/', slash + 1)) {
    ::mkdir(directory.substr(0, slash).c_str(), 0755);
  }
  ::mkdir(directory.c_str(), 0755);
  struct stat status;
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int UptimeMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits and then cut to 32, so the count wraps about every 49.7 days and can be
  // negative as an int.
  auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<int>(static_cast<std::uint32_t>(ms));
}

bool FileExists(const Path& path) {
  struct stat status;
  return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

Bytes ReadWholeFile(const Path& path) {
  if (path.empty()) return Bytes();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Bytes();
  Bytes content;
  struct stat status;
  // Space is reserved only for regular files, since st_size tells nothing useful for pipes or
  // devices.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    content.reserve(static_cast<std::size_t>(status.st_size));
  }
  std::uint8_t buffer[64 * 1024];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A read error discards what was read, so the caller gets the same empty result as for a
      // file that cannot be opened.
      content.clear();
      break;
    }
    if (got == 0) break;
    content.insert(content.end(), buffer, buffer + got);
  }
  ::close(fd);
  return content;
}

bool WriteWholeFileParts(const Path& path, std::span<const std::string_view> parts) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = WriteParts(fd, parts);
  // A failing close also counts as a failed write, because a delayed write error can surface
  // there.
  if (::close(fd) != 0) written = false;
  return written;
}

Path WriteNewFile(const Path& directory, std::string_view prefix, std::string_view suffix,
                  std::span<const std::string_view> parts, int permissions) {
  for (std::uint32_t n = FirstNameNumber(), tries = 0; tries < kNameTries; ++n, ++tries) {
    const Path candidate = directory + std::string(prefix) + HexName(n) + std::string(suffix);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(permissions));
    // With O_EXCL, an existing name, whether a file or a link, gives EEXIST and the next number is
    // tried; any other open error ends the search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Path();
    // The data is flushed to disk before the name is handed back, so a caller that renames the
    // file moves complete content.
    bool written = WriteParts(fd, parts) && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (written) return candidate;
    ::unlink(candidate.c_str());
    return Path();
  }
  return Path();
}

int RenameNoReplace(const Path& from, const Path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means the kernel or file system lacks the flag; any other error, EEXIST
  // included, is returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return -errno;
  // A file system without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return -errno;
  ::unlink(from.c_str());
  return 0;
}

int WriteFileBeside(const Path& path, std::span<const std::string_view> parts, bool replace) {
  // errno is cleared so that a WriteNewFile failure that sets no errno is reported as -EIO.
  errno = 0;
  // Built by appending: GCC 12 warns falsely about "." + a temporary string.
  std::string prefix = ".";
  prefix += NameOf(path);
  prefix += '.';
  // For "/a/c.mp4" the new file is "/a/.c.mp4." + a hex number + ".part".
  const Path written = WriteNewFile(DirectoryOf(path), prefix, ".part", parts);
  if (written.empty()) return errno != 0 ? -errno : -EIO;
  int result = 0;
  if (replace) {
    if (::rename(written.c_str(), path.c_str()) != 0) result = -errno;
  } else {
    result = RenameNoReplace(written, path);
  }
  // When naming fails, the written copy is removed, so nothing stays under the hidden name.
  if (result != 0) ::unlink(written.c_str());
  return result;
}

Path WriteNewTempFile(std::span<const std::string_view> parts) {
  return WriteNewFile(TempDirectory(), "", ".tmp", parts);
}

Path TempDirectory() { return WithSlash(EnvironmentOr("TMPDIR", "/tmp")); }

Path TempFileName() {
  const Path directory = TempDirectory();
  for (std::uint32_t n = FirstNameNumber();; ++n) {
    Path candidate = directory + HexName(n) + ".tmp";
    if (!FileExists(candidate)) return candidate;
  }
}

Path RunDirectory() {
  char buffer[4096];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return Path(".");
  Path executable(buffer, static_cast<std::size_t>(length));
  std::size_t slash = executable.rfind('/');
  // An executable lying directly in "/" yields "/" rather than an empty path.
  return slash == 0 ? Path("/") : executable.substr(0, slash);
}

Path HomeDirectory() {
  const char* home = std::getenv("HOME");
  // Only an absolute $HOME is used; a relative or empty one falls back to the password entry.
  if (home != nullptr && *home == '/') return Path(home);
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? Path(entry->pw_dir) : Path();
}

Path UserDataDirectory(std::string_view name) {
  const char* given = std::getenv("XDG_DATA_HOME");
  Path data = given != nullptr && *given == '/' ? Path(given) : Path();
  if (data.empty()) {
    const Path home = HomeDirectory();
    if (home.empty()) return Path();
    data = WithSlash(home) + ".local/share";
  }
  return WithSlash(data) + "polvane/" + std::string(name) + "/";
}

Path SystemDirectory() {
  Path directory = UserDataDirectory("lib");
  // The trailing "/" is dropped before creating, and the path is returned whether or not the
  // folder could be made.
  MakeDirectories(directory.substr(0, directory.size() - 1));
  return directory;
}
