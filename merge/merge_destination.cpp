/*
 * Picks the folder a merged file goes into, falling back to the user's videos folder, and picks
 * the success message, which names the file only after such a fallback.
 */
#include "merge/merge_destination.h"

#include "merge/merge_message.h"
#include "platform/user_folders.h"

MergeDestination ChooseMergeDestination(const Path& runDirectory, const Path& elsewhere) {
  if (DirectoryWritable(runDirectory)) return MergeDestination{runDirectory, false};
  return MergeDestination{elsewhere, true};
}

MergeDestination ProgramMergeDestination() { return ChooseMergeDestination(RunDirectory(), UserVideosFolder()); }

Text MergedMessageFor(const MergeDestination& destination, const Path& file) {
  return destination.namedInMessage ? MergedMessageNaming(file) : MergedMessage();
}
