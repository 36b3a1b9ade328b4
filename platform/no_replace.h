// Giving a finished file its name without ever replacing another file: the
// one home of "write beside, then rename without replacing".
#pragma once

#include <span>
#include <string_view>

#include "platform/system.h"

// Renames `from` to `to` unless a file (or link, even a broken one) of that
// name exists: 0, -EEXIST when one does (both are then untouched), or another
// -errno. On a file system without RENAME_NOREPLACE a hard link does the
// same, and `from` is removed after it.
int RenameNoReplace(const Path& from, const Path& to);

// Writes `parts` into a new hidden file beside `path` (WriteNewFile, named
// HiddenNameBeside(path, ".N.part")) and then gives it the name `path`:
// over a file of that name when `replace`, else only when the name is free.
// 0 when named; -EEXIST when the name was taken and not replaced; another
// negative errno value when the file could not be written or named. Nothing
// is left under the hidden name whatever happens.
int WriteFileBeside(const Path& path, std::span<const std::string_view> parts, bool replace);
