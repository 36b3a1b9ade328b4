/*
 * Finds the user's videos folder by reading the last XDG_VIDEOS_DIR entry from the user-dirs.dirs
 * text and turning "$HOME" into the home path. If that entry's folder does not exist it falls back
 * to home/Videos, and then to home itself; each step is kept only when stat shows a folder. It
 * also tells whether a folder allows new files.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "text/bytes.h"

namespace {

constexpr std::string_view kEntryName = "XDG_VIDEOS_DIR=";
constexpr std::string_view kHomeVariable = "$HOME";

bool IsDirectory(const Path& path) {
  struct stat status;
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Path WithoutTrailingSlashes(Path path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The value of the entry on `line`, without its quotes; empty when the line
// is not the entry or the value is not quoted.
std::string_view EntryValue(std::string_view line) {
  line = Trimmed(line);
  // The name must open the trimmed line, so a commented-out "# XDG_VIDEOS_DIR=" line gives
  // nothing.
  if (line.substr(0, kEntryName.size()) != kEntryName) return std::string_view();
  line.remove_prefix(kEntryName.size());
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::string_view();
  return line.substr(1, line.size() - 2);
}

}  // namespace

bool DirectoryWritable(const Path& directory) {
  // Making entries in a folder needs both write and search permission on it.
  return IsDirectory(directory) && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

Path VideosEntry(std::string_view userDirs, const Path& home) {
  Path found;
  // The last entry wins, as when the shell reads the file.
  while (!userDirs.empty()) {
    const std::size_t end = userDirs.find('\n');
    const std::string_view line = userDirs.substr(0, end);
    // A last line without '\n' is still read: find gives npos, substr takes the rest, and the loop
    // then ends.
    userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
    const std::string_view value = EntryValue(line);
    if (value.empty()) continue;
    Path path;
    if (value.substr(0, kHomeVariable.size()) == kHomeVariable) {
      const std::string_view rest = value.substr(kHomeVariable.size());
      if (!rest.empty() && rest.front() != '/') continue;  // "$HOMEX" is another variable
      // With home "/home/u/" and value "$HOME/Videos/", both trims give "/home/u/Videos".
      path = WithoutTrailingSlashes(WithoutTrailingSlashes(home) + std::string(rest));
    } else if (value.front() == '/') {
      path = WithoutTrailingSlashes(Path(value));
    } else {
      continue;
    }
    // An entry that names home itself resets the result, so it also cancels an earlier entry.
    found = path == WithoutTrailingSlashes(home) ? Path() : path;
  }
  return found;
}

Path VideosFolder(const Path& home, const Path& configHome) {
  const Bytes userDirs = ReadWholeFile(WithoutTrailingSlashes(configHome) + "/user-dirs.dirs");
  const Path entry = VideosEntry(BytesView(userDirs), home);
  // An empty entry fails IsDirectory, as does an entry whose folder is missing.
  if (IsDirectory(entry)) return entry;
  const Path videos = WithoutTrailingSlashes(home) + "/Videos";
  if (IsDirectory(videos)) return videos;
  return WithoutTrailingSlashes(home);
}

Path UserVideosFolder() {
  const Path known = HomeDirectory();
  const Path home = known.empty() ? Path("/") : known;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored in favour of home/.config.
  const Path configHome = (config != nullptr && *config == '/') ? Path(config) : home + "/.config";
  return VideosFolder(home, configHome);
}
