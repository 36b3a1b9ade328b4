// One item of the download queue and its life on the disk: its name claimed
// with its part file (taking up what an earlier queue left), kept with a note
// of what arrived when it stops, and named when complete. No network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "queue/answer_head.h"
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
  std::string etag;              // the file's validators, from a note or the first answer
  std::string lastModified;
  bool rangesHonoured = false;   // the server answered a Range request with 206
  bool finishedChecked = false;  // request.finished was compared with the first answer
  bool resumable = true;         // the note of what arrived could be kept
  bool kept = false;             // done as an earlier run's complete file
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

// Claims the item's name with its part file (ClaimPartFile; `takenByOther`
// names the targets of the queue's other items) and plans its ranges, taking
// up what the note beside it says arrived; a new part file gets its note at
// once, while the disk has room for it. The item is then running. False when
// no name could be claimed: the item has failed then.
bool OpenItem(QueueItem& item, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther);

// The If-Range value for the item's range requests: its ETag unless weak,
// else its Last-Modified; empty when it has neither.
std::string IfRangeValue(const QueueItem& item);

// What answer head `head` says about the file, against what the item knew:
// true when its size (`total`, -1 when unknown) or a validator differs, so
// that what arrived belongs to another file. Takes the validators the item
// did not know yet.
bool FileChanged(QueueItem& item, const AnswerHead& head, std::int64_t total);

// The file changed: every range goes, the item starts again from byte 0 of a
// file of `total` bytes (-1 when unknown) with the validators of `head`, and
// the note says so.
void RestartItem(QueueItem& item, QueueDisk& disk, const AnswerHead& head, std::int64_t total);

// True when the item's `request.finished` file is this download complete:
// its size is `total` and the note kept with it (if any) names the
// validators of `head`.
bool FinishedFileMatches(QueueItem& item, QueueDisk& disk, const AnswerHead& head, std::int64_t total);

// Done as its earlier complete file: the part file and its note go.
void KeepFinishedFile(QueueItem& item, QueueDisk& disk);

// Marks the item failed for `failure` and keeps what arrived (KeepItem).
void FailItem(QueueItem& item, QueueDisk& disk, TransferFailure failure);

// Closes a stopped item's part file and notes which ranges arrived; removes
// both files when nothing arrived. Nothing happens when no file is open.
void KeepItem(QueueItem& item, QueueDisk& disk);

// Gives a complete item's part file its final name: the target (with the
// answer's extension when asked for), or a free name beside it where
// something exists (a link included) or `takenByOther` says another item will
// take it, and keeps the file's validators with it. Done, or failed when the
// file cannot be cut to size or named.
void CompleteItem(QueueItem& item, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther);

// The item as shown at `now`, its speed sampled.
ItemProgress ProgressOfItem(QueueItem& item, QueueClock::time_point now);
