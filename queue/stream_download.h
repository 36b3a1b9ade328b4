// One stream item of the download queue (an HLS playlist or a DASH
// manifest): planned on a thread of its own through the streams library with
// the item's headers, its units (segments, init sections, byte ranges)
// fetched on the queue's connections, several at once, decrypted where
// AES-128 encrypted (each key fetched once), written in order into a part
// file per track, and the tracks then muxed into one video (mux_tracks.h)
// on a thread, named by the container its codecs allow.
//
// Part files: TARGET.part (the first track: it plays while it grows),
// TARGET.track2.part, ... and the note TARGET.part.pieces of the units that
// arrived, so that a later queue fetches only the rest. The name is claimed
// with them once the plan is known (stream_claim.h): files that are not the
// download's are never written or removed. A finished video of an earlier
// queue (the item's `finished`) is kept, and nothing fetched, when the note
// kept with it names the same plan. Live streams and streams under DRM or
// sample encryption are refused.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "queue/answer_cut.h"
#include "queue/queue_item.h"
#include "queue/queue_transfer.h"
#include "queue/stream_mux_task.h"
#include "queue/stream_plan_task.h"
#include "queue/stream_track.h"
#include "streams/aes128_decryptor.h"

// At most this many bytes wait in memory for their place, over all tracks;
// beyond it, units whose place is unknown wait before fetching more.
inline constexpr std::int64_t kStreamHeldBytes = std::int64_t{32} << 20;

class StreamDownload final : public TransferReceiver {
 public:
  // `item` (number `index` in the queue) must outlive the download; its
  // request's `streams` say what to plan.
  // `pacing` (may be null) is the queue's speed limit, which its transfers
  // pay into; it must outlive the download.
  StreamDownload(QueueItem& item, std::size_t index, const QueueOptions& options, QueueDisk& disk,
                 TransferPacing* pacing = nullptr);
  // Stops its threads.
  ~StreamDownload() override;
  StreamDownload(const StreamDownload&) = delete;
  StreamDownload& operator=(const StreamDownload&) = delete;

  // Marks the item running and starts planning.
  void Begin();
  // Moves the download on: planned -> fetching -> muxing -> named. Call each
  // round of the queue's loop; `takenByOther` says which names other items
  // will take.
  void Advance(CURLM* multi, const std::function<bool(const Path&)>& takenByOther);
  // Starts transfers on `multi`, at most `budget`, for what is due at `now`:
  // how many it started.
  int StartTransfers(CURLM* multi, int budget, QueueClock::time_point now);
  // Transfers running.
  int Running() const { return static_cast<int>(fetches_.size()); }
  // True when `transfer` is one of this download's.
  bool Owns(const QueueTransfer* transfer) const { return transfer->receiver == this; }
  // One of its transfers ended with `result`; it is taken off `multi`.
  void Ended(CURLM* multi, QueueTransfer* transfer, CURLcode result);
  // Stops every transfer (the queue pauses); units under way start over.
  void StopTransfers(CURLM* multi);
  // Stops for good (the queue is cancelled, or ends): transfers and threads
  // stopped, what arrived kept and noted. A running item takes `state`.
  void Stop(CURLM* multi, ItemState state);
  // The item as shown at `now`.
  ItemProgress Progress(QueueClock::time_point now);

  std::size_t Receive(QueueTransfer& transfer, const char* data, std::size_t size) override;

 private:
  enum class Phase { kIdle, kPlanning, kFetching, kMuxing, kEnded };

  struct Fetch {
    std::size_t track = 0;
    std::size_t unit = 0;
    std::string key;  // the key's address, for a key fetch; empty for a unit
    std::string body;  // a key's bytes
    std::unique_ptr<Aes128Decryptor> decryptor;
    bool checked = false;
    bool paused = false;
    AnswerCut cut;  // the unit's bytes in the answer (a server that ignored Range sends more)
    TransferFailure failure;  // found while receiving
  };

  struct Key {
    bool fetching = false;
    int tries = 0;
    QueueClock::time_point due{};
    std::optional<std::array<std::uint8_t, 16>> bytes;
  };

  void TakePlan(const std::function<bool(const Path&)>& takenByOther);
  // True, the item done, when its `finished` video was made of the plan of `fingerprints_`.
  bool KeepFinished();
  void StartMuxing();
  void TakeMux(const std::function<bool(const Path&)>& takenByOther);
  bool StartUnit(CURLM* multi, std::size_t track, std::size_t unit, QueueClock::time_point now, int& started);
  void StartKey(CURLM* multi, const std::string& address);
  void UnitEnded(Fetch& fetch, QueueTransfer& transfer, CURLcode result);
  void KeyEnded(Fetch& fetch, CURLcode result, QueueTransfer& transfer);
  // Takes the bytes of a key as they arrive; 0 (ending the fetch) past a key's size.
  std::size_t ReceiveKey(Fetch& fetch, const char* data, std::size_t size);
  bool CheckAnswer(Fetch& fetch, QueueTransfer& transfer);
  void Resume(CURLM* multi);
  void Fail(CURLM* multi, TransferFailure failure);
  void KeepParts();
  void EndThreads();
  Path PartPath(std::size_t track) const;
  Path NotePath() const;

  QueueItem& item_;
  std::size_t index_;
  QueueOptions options_;
  TransferPacing* pacing_;
  QueueDisk& disk_;
  Phase phase_ = Phase::kIdle;
  std::vector<std::unique_ptr<TrackFile>> tracks_;
  std::vector<std::string> fingerprints_;  // UnitsFingerprint of each track's units
  std::vector<bool> made_;  // for each track: its part file was made by this download
  bool resumed_ = false;    // the part files of an earlier queue's note were taken up
  std::map<QueueTransfer*, Fetch> fetches_;
  std::map<std::string, Key> keys_;
  std::optional<TransferFailure> failed_;  // set while receiving, acted on after the transfer ends
  SpeedMeter speed_;
  std::int64_t fetchedBefore_ = 0;  // bytes of units done
  double plannedSeconds_ = 0;       // the longest track's length as its playlist gives it (0 unknown)
  double longestPiece_ = 0;         // the longest media piece's, in seconds
  std::vector<bool> soundIfMissing_;  // of each track: StreamTrack::soundIfMissing

  StreamPlanTask planning_;
  StreamMuxTask muxing_;
};
