// A download queue on libcurl: fetches every item into its target file with
// the item's request headers, several connections at once, a large file in
// several ranges at once when its server honours Range. Progress can be read
// and the queue paused, resumed or cancelled from any thread while Run works.
//
// Each item is written to TARGET.part beside its target and takes the
// target's name only when complete (never replacing a file: a taken name
// becomes "NAME (2).ext", ...). A name is the item's only when its part file
// is new or taken up from a sound note of the same file that no other queue
// is writing (see part_file.h). When an item stops before it is complete
// (failure, pause at exit, cancel), what arrived stays in TARGET.part and the
// ranges that arrived are noted in TARGET.part.ranges with the file's
// address, size and validators, so a later queue with the same target
// fetches only the rest, asking with If-Range; a file that changed meanwhile
// (another size or validator) is fetched again from its start. An item of
// which nothing arrived leaves neither file. Only http and https addresses
// are fetched, and https is never followed to plain http.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "queue/proxy_setting.h"
#include "queue/queue_disk.h"
#include "queue/transfer_failure.h"
#include "queue/transfer_figures.h"
#include "streams/stream_planner.h"
#include "text/text.h"

struct DownloadItem {
  std::string address;  // sent as it stands
  Text headers;         // request header lines, "Name: value\r\n" each; may be empty
  Path target;          // the complete file's path
  // When set, the complete file takes the extension that the answer's
  // Content-Type names (ExtensionOfType), when it names one.
  bool extensionFromType = false;
  // Set for a stream (HLS or DASH), fetched piece by piece and muxed into one
  // video (stream_download.h) instead of fetched as one file: what to plan,
  // each with `headers`; a second request gives more tracks of the same
  // video (its sound). The complete video takes the extension of its
  // container in place of the target's.
  std::vector<StreamRequest> streams = {};
  // Plain files that are tracks of the same video (a picture alone, a sound
  // alone), fetched whole and muxed with the streams' tracks, after them.
  std::vector<std::string> trackFiles = {};
  // When set, a complete file that may already be this download (an earlier
  // run's): it is kept, and nothing fetched, when the server's size for the
  // file (and its validator, where one was kept with it) match; for a muxed
  // item, when the note kept with it names the same plan (stream_download.h).
  Path finished = {};
};

struct QueueOptions {
  int connections = 4;                           // transfers at once, over all items
  int rangesPerItem = 4;                         // transfers at once for one item
  std::int64_t smallestRange = std::int64_t{1} << 20;  // a range is split only into pieces this big
  int tries = 5;                                 // attempts per range before its item fails
  int firstRetryDelayMs = 1000;                  // doubled at each further retry
  int longestRetryDelayMs = 30000;
  int connectTimeoutSeconds = 20;
  int stallSeconds = 30;                         // no byte for this long: time-out
  std::string certificateFile;                   // TLS servers are verified against it; empty: the system's store
  // The whole queue's speed limit in bytes per second, shared by all its
  // transfers (speed_limit.h); 0: none.
  std::int64_t bytesPerSecond = 0;
  ProxySetting proxy;                            // for every request; by default the environment's
};

enum class ItemState {
  kWaiting,    // not started
  kRunning,    // transfers running or due
  kDone,       // complete under `path`
  kFailed,     // stopped; `failure` names the cause; what arrived is kept
  kCancelled,  // stopped by Cancel; what arrived is kept
};

struct RangeProgress {
  std::int64_t start = 0;
  std::int64_t end = -1;  // last byte; -1 while unknown
  std::int64_t got = 0;
  bool active = false;    // a transfer is running for it
};

struct ItemProgress {
  ItemState state = ItemState::kWaiting;
  TransferFigures figures;
  std::vector<RangeProgress> ranges;
  Path path;           // the target, or the name the complete file took
  TransferFailure failure;  // why it failed (HTTP 404, connection refused, timed out, disk full, ...)
  int retries = 0;     // attempts repeated after a failure
  int restarts = 0;    // clean restarts because the server ignored Range or the file changed
  // False when what arrived could not be noted (the disk is full even for the
  // note): a later queue then fetches the file again from its start.
  bool resumable = true;
  bool kept = false;   // done without fetching: an earlier run's complete file was the same
  int piecesDone = 0;  // a stream: the segments (and init sections) that arrived
  int piecesTotal = 0; // a stream: all of them; 0 before its playlist is read
  bool muxing = false; // a stream: every piece arrived, the video is being made
  bool stream = false; // fetched piece by piece and muxed: a whole video (IsMuxedItem)
};

struct QueueProgress {
  std::vector<ItemProgress> items;
  TransferFigures total;
  bool paused = false;
  bool finished = false;  // Run has returned
};

class DownloadQueue {
 public:
  // `disk` must outlive the queue.
  explicit DownloadQueue(std::vector<DownloadItem> items, QueueOptions options = {},
                         QueueDisk& disk = SystemQueueDisk());
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Fetches until every item is done or failed, or until Cancel. Call once,
  // from one thread. Returns the final progress.
  QueueProgress Run();

  // From any thread. Pause stops every transfer and keeps what arrived;
  // Resume goes on with Range requests. Cancel stops Run.
  void Pause();
  void Resume();
  void Cancel();
  // From any thread: the whole queue's speed limit from now on, in bytes per
  // second; 0: none.
  void SetSpeedLimit(std::int64_t bytesPerSecond);

  // A copy of the progress, at most about 100 ms old; from any thread.
  QueueProgress Progress() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// True when `item` is fetched piece by piece and muxed (stream_download.h):
// it names streams or track files.
bool IsMuxedItem(const DownloadItem& item);

// True when every item of `progress` is done.
bool AllDone(const QueueProgress& progress);

// The name of a state for messages: "waiting", "running", "done", "failed", "cancelled".
const char* StateName(ItemState state);
