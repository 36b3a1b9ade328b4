// The user's own folders that the program writes into when its own folder is
// not writable (an installed program).
#pragma once

#include <string_view>

#include "platform/system.h"

// True when the process may create files in `directory` (it exists, and
// neither its permissions nor a read-only file system forbid it).
bool DirectoryWritable(const Path& directory);

// The XDG_VIDEOS_DIR entry of a user-dirs.dirs file's text, with "$HOME"
// replaced by `home`: "$HOME/Videos" gives home + "/Videos", an absolute path
// stays. Empty when the entry is missing, commented out, not quoted, neither
// absolute nor under "$HOME", or names the home folder itself (the file's way
// of saying "no such folder").
Path VideosEntry(std::string_view userDirs, const Path& home);

// The user's videos folder, without a trailing "/": the XDG_VIDEOS_DIR entry
// of `configHome`/user-dirs.dirs when that folder exists, else `home`/Videos
// when it exists, else `home` itself.
Path VideosFolder(const Path& home, const Path& configHome);

// VideosFolder for this user: $HOME (or the password entry's home) and
// $XDG_CONFIG_HOME (or ~/.config).
Path UserVideosFolder();
