#include "platform/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/paths.h"

int RenameNoReplace(const Path& from, const Path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -errno;
  // A file system without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return -errno;
  ::unlink(from.c_str());
  return 0;
}

int WriteFileBeside(const Path& path, std::span<const std::string_view> parts, bool replace) {
  errno = 0;
  // Built by appending: GCC 12 warns falsely about "." + a temporary string.
  std::string prefix = ".";
  prefix += NameOf(path);
  prefix += '.';
  const Path written = WriteNewFile(DirectoryOf(path), prefix, ".part", parts);
  if (written.empty()) return errno != 0 ? -errno : -EIO;
  int result = 0;
  if (replace) {
    if (::rename(written.c_str(), path.c_str()) != 0) result = -errno;
  } else {
    result = RenameNoReplace(written, path);
  }
  if (result != 0) ::unlink(written.c_str());
  return result;
}
