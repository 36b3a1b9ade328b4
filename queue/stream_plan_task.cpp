/*
 * Plans a stream download on a thread of its own. Each requested stream is read by PlanStream
 * through a fetch callback that carries the item's headers and the stop flag, and the first stream
 * that cannot be downloaded ends the loop with its failure. The item's plain files then become
 * one-piece tracks, and whole-file tracks are asked their size so they can be fetched in ranges.
 * Tracks and failure are stored before ready_ is set, and Take joins the thread before reading
 * them.
 */
#include "queue/stream_plan_task.h"

#include <optional>

#include "queue/stream_text_fetch.h"
#include "streams/stream_planner.h"

TransferFailure FailureOfPlan(const StreamPlan& plan, const TransferFailure& fetchFailure) {
  switch (plan.status) {
    case StreamStatus::kReady:
      // A ready plan of a live stream is still refused, as kStreamLive.
      if (plan.live) return TransferFailure{FailureCause::kStreamLive, 0, {}};
      return TransferFailure{};
    case StreamStatus::kFetchFailed:
      // The callback's own failure is preferred, since it holds the transfer's real cause.
      if (fetchFailure.cause != FailureCause::kNone) return fetchFailure;
      return TransferFailure{FailureCause::kNotAStream, 0, "cannot fetch " + plan.detail};
    case StreamStatus::kProtected: return TransferFailure{FailureCause::kStreamProtected, 0, plan.detail};
    case StreamStatus::kUnreadable: return TransferFailure{FailureCause::kNotAStream, 0, plan.detail};
    case StreamStatus::kEmpty: return TransferFailure{FailureCause::kNotAStream, 0, "it lists no segment"};
    case StreamStatus::kTooLarge:
      return TransferFailure{FailureCause::kNotAStream, 0,
                             plan.detail.empty() ? std::string("it lists too many segments") : plan.detail};
  }
  // Reached only for a status outside the cases above.
  return TransferFailure{FailureCause::kNotAStream, 0, plan.detail};
}

StreamPlanTask::~StreamPlanTask() { Stop(); }

void StreamPlanTask::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

std::vector<StreamTrack> StreamPlanTask::Take(TransferFailure& failure) {
  if (thread_.joinable()) thread_.join();
  failure = failure_;
  return std::move(tracks_);
}

void StreamPlanTask::Start(const DownloadItem& request, const QueueOptions& options) {
  thread_ = std::thread([this, requests = request.streams, files = request.trackFiles, headers = request.headers,
                         options] {
    std::vector<StreamTrack> tracks;
    TransferFailure failure;
    for (const StreamRequest& stream : requests) {
      TransferFailure fetchFailure;
      const StreamPlan plan = PlanStream(stream, [&](const std::string& address) -> std::optional<FetchedText> {
        // fetchFailure is filled here and read only through FailureOfPlan once the plan has ended.
        std::optional<FetchedAnswer> answer = FetchStreamText(address, headers, options, stop_, fetchFailure);
        if (!answer) return std::nullopt;
        return FetchedText{std::move(answer->body), std::move(answer->address)};
      });
      failure = FailureOfPlan(plan, fetchFailure);
      // The first stream that fails ends the planning; tracks from earlier streams stay in the
      // list.
      if (failure.cause != FailureCause::kNone) break;
      tracks.insert(tracks.end(), plan.tracks.begin(), plan.tracks.end());
    }
    for (const std::string& file : files) {
      StreamTrack track;
      track.source = file;
      track.pieces.push_back(StreamPiece{file, std::nullopt, PieceKind::kMedia, false, PieceKey{}, 0});
      tracks.push_back(std::move(track));
    }
    // A track that is one whole file is fetched in ranges, several at once,
    // where its server tells its size and honours Range.
    for (StreamTrack& track : tracks) {
      if (failure.cause != FailureCause::kNone || stop_.load()) break;
      StreamPiece& piece = track.pieces[0];
      // Only a track of one piece that has no range and no key is asked; a track already ranged,
      // or split into several pieces, keeps its plan.
      if (track.pieces.size() != 1 || piece.range || piece.key.method != KeyMethod::kNone) continue;
      const std::optional<std::int64_t> size = RangedSize(piece.address, headers, options, stop_);
      // No answer, or a size of zero, leaves the piece without a range.
      if (size && *size > 0) piece.range = ByteRange{0, static_cast<std::uint64_t>(*size)};
    }
    if (failure.cause == FailureCause::kNone && tracks.empty()) {
      failure = TransferFailure{FailureCause::kNotAStream, 0, "it lists no segment"};
    }
    tracks_ = std::move(tracks);
    failure_ = std::move(failure);
    ready_.store(true);
  });
}
