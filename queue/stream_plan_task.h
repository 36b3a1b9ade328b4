// Planning a stream download on a thread of its own: its playlists or
// manifests fetched with the item's headers and read by the streams library,
// plain track files added, and the size of a track that is one whole file
// asked, so that it can be fetched in ranges.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "queue/download_queue.h"
#include "queue/transfer_failure.h"
#include "streams/stream_plan.h"

// Why a stream with `plan` cannot be downloaded (a live stream, DRM, a
// playlist that could not be read or fetched: `fetchFailure` then, when
// known); kNone when it can.
TransferFailure FailureOfPlan(const StreamPlan& plan, const TransferFailure& fetchFailure);

class StreamPlanTask {
 public:
  StreamPlanTask() = default;
  // Stops the planning and waits for its thread.
  ~StreamPlanTask();
  StreamPlanTask(const StreamPlanTask&) = delete;
  StreamPlanTask& operator=(const StreamPlanTask&) = delete;

  // Starts planning `request`'s streams and track files (in that order).
  void Start(const DownloadItem& request, const QueueOptions& options);
  // True once the plan is ready (or failed); from the thread that started it.
  bool Ready() const { return ready_.load(); }
  // The tracks, once Ready; empty with `failure` set when there are none.
  std::vector<StreamTrack> Take(TransferFailure& failure);
  // Asks the planning to stop at once and waits for it.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  std::vector<StreamTrack> tracks_;
  TransferFailure failure_;
};
