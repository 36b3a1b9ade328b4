// One item of the download queue and its life on the disk: its part file
// opened (taking up what an earlier queue left), kept with a note of what
// arrived when it stops, and named when complete. No network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "queue/download_queue.h"
#include "queue/queue_disk.h"
#include "queue/range_plan.h"
#include "queue/transfer_failure.h"

struct QueueItem {
  DownloadItem request;
  ItemState state = ItemState::kWaiting;
  Path partPath;    // TARGET.part
  Path rangesPath;  // TARGET.part.ranges
  Path finalPath;   // the target, or the name the complete file took
  int file = -1;    // the open part file, or -1
  std::int64_t total = -1;       // the file's size; -1 while unknown
  bool rangesHonoured = false;   // the server answered a Range request with 206
  std::string contentType;       // of the last answer that named one
  TransferFailure failure;
  int retries = 0;
  int restarts = 0;
  std::vector<Range> ranges;
  SpeedMeter speed;

  std::int64_t Arrived() const { return ArrivedBytes(ranges); }
};

// The items for `requests`, waiting. Two never share a target: a later one
// whose target is taken (by an earlier item, or by a file on `disk`) gets a
// free name beside it.
std::vector<QueueItem> MakeQueueItems(std::vector<DownloadItem> requests, QueueDisk& disk);

// Opens the item's part file and plans its ranges, taking up what the note
// beside it says arrived; the item is then running. False when the file
// cannot be opened: the item has failed then.
bool OpenItem(QueueItem& item, QueueDisk& disk);

// Marks the item failed for `failure` and keeps what arrived (KeepItem).
void FailItem(QueueItem& item, QueueDisk& disk, TransferFailure failure);

// Closes a stopped item's part file and notes which ranges arrived; removes
// both files when nothing arrived. Nothing happens when no file is open.
void KeepItem(QueueItem& item, QueueDisk& disk);

// Gives a complete item's part file its final name: the target (with the
// answer's extension when asked for), or a free name beside it where a file
// exists or `takenByOther` says another item will take it. Done, or failed
// when the file cannot be cut to size or named.
void CompleteItem(QueueItem& item, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther);

// The item as shown at `now`, its speed sampled.
ItemProgress ProgressOfItem(QueueItem& item, QueueClock::time_point now);
