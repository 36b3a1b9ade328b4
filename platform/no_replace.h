// Giving a finished file its name without ever replacing another file: the
// one home of "write beside, then rename without replacing".
#pragma once

#include "platform/system.h"

// Renames `from` to `to` unless a file (or link, even a broken one) of that
// name exists: 0, -EEXIST when one does (both are then untouched), or another
// -errno. On a file system without RENAME_NOREPLACE a hard link does the
// same, and `from` is removed after it.
int RenameNoReplace(const Path& from, const Path& to);
