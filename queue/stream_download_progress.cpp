#include "queue/stream_download.h"

// What a stream download shows of itself: segments and bytes over the
// whole stream, its speed and the time left.
#include <algorithm>

ItemProgress StreamDownload::Progress(QueueClock::time_point now) {
  ItemProgress shown;
  shown.state = item_.state;
  std::int64_t bytes = fetchedBefore_;
  for (const auto& [transfer, fetch] : fetches_) {
    if (fetch.key.empty()) bytes += tracks_[fetch.track]->state(fetch.unit).fetched;
  }
  StreamCount count;
  for (const auto& track : tracks_) track->Count(count);
  shown.piecesDone = count.piecesDone;
  shown.piecesTotal = count.piecesTotal;
  std::int64_t total = tracks_.empty() ? -1 : count.Size();
  if (phase_ == Phase::kEnded && item_.state == ItemState::kDone) total = bytes;
  if (total >= 0) total = std::max(total, bytes);
  speed_.Sample(bytes, now);
  shown.figures = FiguresOf(bytes, total, speed_.BytesPerSecond());
  if (item_.state != ItemState::kRunning) {
    shown.figures.bytesPerSecond = 0;
    if (item_.state != ItemState::kDone) shown.figures.secondsLeft = -1;
  }
  shown.muxing = phase_ == Phase::kMuxing;
  shown.stream = true;
  shown.path = item_.finalPath;
  shown.failure = item_.failure;
  shown.retries = item_.retries;
  shown.kept = item_.kept;
  return shown;
}
