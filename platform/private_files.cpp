/*
 * Finds a private file by trying the executable's own folder first, then the private folder under
 * that folder's parent, and falls back to the first path when neither file exists.
 */
#include "platform/private_files.h"

namespace {

// `directory` without its last component; "/" for a top-level folder, empty
// when it has no "/".
Path ParentDirectory(Path directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  // Trailing slashes were stripped first, so "/p/bin/" and "/p/bin" both give "/p".
  const std::size_t slash = directory.rfind('/');
  if (slash == Path::npos) return Path();
  return slash == 0 ? Path("/") : directory.substr(0, slash);
}

Path Joined(const Path& directory, std::string_view name) {
  if (directory.empty() || directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

}  // namespace

Path PrivateFilePath(const Path& executableDirectory, std::string_view name) {
  const Path beside = Joined(executableDirectory, name);
  if (FileExists(beside)) return beside;
  const Path parent = ParentDirectory(executableDirectory);
  // A relative folder without any "/", such as "bin", has no parent to look in.
  if (parent.empty()) return beside;
  const Path installed = Joined(Joined(parent, kPrivateFolder), name);
  return FileExists(installed) ? installed : beside;
}
