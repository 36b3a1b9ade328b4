/*
 * Keeps at most one merge window: Open reuses the live one through a QPointer, which Qt nulls when
 * the window is deleted on close.
 */
#include "app/merge_window/merge_command.h"

#include "app/shell/bring_to_front.h"

MergeCommand::MergeCommand(MergeDestination destination) : destination_(std::move(destination)) {}

// Deleting null does nothing when the window has already closed.
MergeCommand::~MergeCommand() { delete window_.data(); }

void MergeCommand::Open() {
  if (window_ != nullptr) {
    BringToFront(window_);
    return;
  }
  window_ = new MergeWindow(destination_);
  window_->setAttribute(Qt::WA_DeleteOnClose);
  window_->show();
}
