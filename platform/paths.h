// Splitting a path into its folder and its name, and the hidden names the
// program writes under beside a file until it is complete. Plain text work
// on "/"-separated paths; nothing is looked up on the disk.
#pragma once

#include <string_view>

#include "platform/system.h"

// The folder part of `path` with its final "/" ("/a/b/" for "/a/b/c.mp4",
// "/" for "/c.mp4"), or empty when the path holds no "/".
Path DirectoryOf(const Path& path);

// What follows the last "/" of `path`: the whole path when it holds none.
Path NameOf(const Path& path);

// A hidden name in the same folder as `path`: "." + its name + `suffix`
// ("/a/.c.mp4.XXXXXX" for "/a/c.mp4" and ".XXXXXX").
Path HiddenNameBeside(const Path& path, std::string_view suffix);
