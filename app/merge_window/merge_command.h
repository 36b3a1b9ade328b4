// The command of the list menu's "合并视频": opens MergeWindow, one at a time.
#pragma once

#include <QPointer>

#include "app/merge_window/merge_window.h"
#include "merge/merge_destination.h"

class MergeCommand {
 public:
  // Merged files go where `destination` says: the program's own folder, or
  // the user's videos folder where that one is not writable.
  explicit MergeCommand(MergeDestination destination = ProgramMergeDestination());
  // Merged files go into `outputDirectory`, with the fixed success message.
  explicit MergeCommand(Path outputDirectory) : MergeCommand(MergeDestination{std::move(outputDirectory), false}) {}
  // Closes the merge window; a merge still running is cancelled.
  ~MergeCommand();

  MergeCommand(const MergeCommand&) = delete;
  MergeCommand& operator=(const MergeCommand&) = delete;

  // Opens MergeWindow, modeless and without an owner, with an empty list; the
  // main window stays usable. When it is already open, only brings it to the
  // front (restored first if minimized), list and merge unchanged.
  void Open();

  // The open merge window; null when none is open.
  MergeWindow* window() const { return window_.data(); }

 private:
  MergeDestination destination_;
  QPointer<MergeWindow> window_;
};
