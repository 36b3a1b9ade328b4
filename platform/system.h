// The operating-system services Polvane's logic calls directly: clock, files
// and directories. Paths are in the system's own encoding (not GBK), so a file
// name that GBK cannot spell still works. Directory names end in "/".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/bytes.h"

// A file system path in the system's own encoding.
using Path = std::string;

// Milliseconds since the system started, as a 32-bit count that wraps.
int UptimeMs();

// True when a file or directory of that name exists.
bool FileExists(const Path& path);

// The whole content of the file; empty when the path is empty or the file
// cannot be opened or read.
Bytes ReadWholeFile(const Path& path);

// Creates or truncates the file and writes the parts one after another; false
// when the path is empty or the file cannot be created or written.
bool WriteWholeFileParts(const Path& path, std::span<const std::string_view> parts);

template <typename... Parts>
bool WriteWholeFile(const Path& path, const Parts&... parts) {
  const std::string_view views[] = {std::string_view(), BytesView(parts)...};
  return WriteWholeFileParts(path, std::span<const std::string_view>(views).subspan(1));
}

// The user's temporary directory, ending in "/".
Path TempDirectory();

// A full path in the temporary directory that names no existing file; the
// file is not created.
Path TempFileName();

// Creates a new file named `directory` + `prefix` + a hexadecimal number +
// `suffix`, exclusively and without following a symbolic link, so that no
// file or link planted under that name is written through; on a clash the
// next number is tried. Writes the parts and flushes them to the disk. The
// new file's path; empty when it could not be made or written (nothing is
// left behind then). `permissions` are the new file's mode bits (less the
// process's umask): 0600 for a file of the user's alone.
Path WriteNewFile(const Path& directory, std::string_view prefix, std::string_view suffix,
                  std::span<const std::string_view> parts, int permissions = 0644);

// Gives the file `from` the name `to` unless a file of that name exists: 0;
// -EEXIST when one does (both files are then untouched); another negative
// errno value when it cannot be renamed. Where the file system cannot rename
// without replacing, a hard link does the same.
int RenameNoReplace(const Path& from, const Path& to);

// Writes `parts` into a new hidden file beside `path` (WriteNewFile, named
// HiddenNameBeside(path, ".N.part")) and then gives it the name `path`:
// over a file of that name when `replace`, else only when the name is free.
// 0 when named; -EEXIST when the name was taken and not replaced; another
// negative errno value when the file could not be written or named. Nothing
// is left under the hidden name whatever happens.
int WriteFileBeside(const Path& path, std::span<const std::string_view> parts, bool replace);

// WriteNewFile in the temporary directory, named like TempFileName's names.
Path WriteNewTempFile(std::span<const std::string_view> parts);

// The directory that holds the program's executable, without a trailing "/".
Path RunDirectory();

// Creates the directory and its parents; true when it exists afterwards.
bool MakeDirectories(const Path& directory);

// The user's home folder: $HOME when it is an absolute path, else the one
// the password database gives the effective user; empty when neither is
// known (never a shared folder such as /tmp).
Path HomeDirectory();

// The per-user folder of Polvane's data called `name`
// ($XDG_DATA_HOME/polvane/NAME/, by default ~/.local/share/polvane/NAME/,
// the home from HomeDirectory), ending in "/"; not created here. Empty when
// the user has no known home and no XDG_DATA_HOME.
Path UserDataDirectory(std::string_view name);

// The per-user directory where Polvane installs its shared libraries
// ($XDG_DATA_HOME/polvane/lib/, by default ~/.local/share/polvane/lib/),
// ending in "/". Created when missing, as far as that is possible.
Path SystemDirectory();
