// Where the program puts a merged file, and how its success message names it.
#pragma once

#include "platform/system.h"
#include "text/text.h"

struct MergeDestination {
  Path directory;               // the folder the merged file goes into
  bool namedInMessage = false;  // the success message gives the file's full path
};

// `runDirectory` when the process may create files there, with the fixed
// success message; otherwise `elsewhere`, named in the message.
MergeDestination ChooseMergeDestination(const Path& runDirectory, const Path& elsewhere);

// The program's choice: its own folder, or, where that is not writable (an
// installed program), the user's videos folder (UserVideosFolder).
MergeDestination ProgramMergeDestination();

// The message after a merge into `file` in `destination` succeeded, in GBK:
// MergedMessage(), or MergedMessageNaming(file) when the destination says so.
Text MergedMessageFor(const MergeDestination& destination, const Path& file);
