#include "queue/download_queue.h"

// What kind each item is and where the queue stands.
#include <algorithm>

bool IsMuxedItem(const DownloadItem& item) { return !item.streams.empty() || !item.trackFiles.empty(); }

bool AllDone(const QueueProgress& progress) {
  return std::all_of(progress.items.begin(), progress.items.end(),
                     [](const ItemProgress& item) { return item.state == ItemState::kDone; });
}

const char* StateName(ItemState state) {
  switch (state) {
    case ItemState::kWaiting: return "waiting";
    case ItemState::kRunning: return "running";
    case ItemState::kDone: return "done";
    case ItemState::kFailed: return "failed";
    case ItemState::kCancelled: return "cancelled";
  }
  return "";
}
