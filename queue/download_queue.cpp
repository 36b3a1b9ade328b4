#include "queue/download_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "queue/answer_head.h"
#include "queue/queue_item.h"
#include "queue/queue_transfer.h"
#include "queue/range_answer.h"
#include "queue/range_plan.h"
#include "queue/retry_policy.h"
#include "queue/stream_download.h"
#include "queue/transfer_failure.h"
#include "queue/transfer_pacing.h"

namespace {

using Clock = QueueClock;

constexpr auto kProgressEvery = std::chrono::milliseconds(100);

}  // namespace

struct DownloadQueue::Impl : TransferReceiver {
  QueueOptions options;
  QueueDisk& disk;
  std::vector<QueueItem> items;
  std::vector<QueueTransfer*> transfers;
  std::map<std::size_t, std::unique_ptr<StreamDownload>> streams;  // the stream items, by number
  CURLM* multi = nullptr;
  std::atomic<bool> pauseWanted{false};
  std::atomic<bool> cancelWanted{false};
  std::atomic<std::int64_t> rateWanted{0};
  TransferPacing pacing;
  bool paused = false;
  std::size_t nextItem = 0;
  SpeedMeter totalSpeed;
  Clock::time_point lastPublished{};
  mutable std::mutex mutex;
  QueueProgress published;

  Impl(std::vector<DownloadItem> requests, QueueOptions queueOptions, QueueDisk& queueDisk)
      : options(queueOptions), disk(queueDisk) {
    options.connections = std::max(1, options.connections);
    options.rangesPerItem = std::max(1, options.rangesPerItem);
    options.tries = std::max(1, options.tries);
    options.smallestRange = std::max<std::int64_t>(1, options.smallestRange);
    options.bytesPerSecond = std::max<std::int64_t>(0, options.bytesPerSecond);
    rateWanted = options.bytesPerSecond;
    pacing.SetRate(options.bytesPerSecond);
    items = MakeQueueItems(std::move(requests), disk);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (IsMuxedItem(items[i].request)) {
        streams[i] = std::make_unique<StreamDownload>(items[i], i, options, disk, &pacing);
      }
    }
    Publish(Clock::now(), true);
  }

  // --- receiving -------------------------------------------------------------

  std::size_t Receive(QueueTransfer& transfer, const char* data, std::size_t size) override {
    QueueItem& item = items[transfer.item];
    if (item.ranges[transfer.range].dropped || item.state != ItemState::kRunning) {
      transfer.rangeless = true;
      return 0;
    }
    if (!transfer.checked) {
      transfer.checked = true;
      if (!CheckRangeAnswer(item, transfer, disk)) return 0;
    }
    Range& range = item.ranges[transfer.range];
    std::size_t wanted = size;
    if (range.end >= 0) wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(range.Left(), 0, static_cast<std::int64_t>(size)));
    if (wanted > 0) {
      const std::int64_t wrote = disk.WriteAt(item.file, data, wanted, range.start + range.got);
      if (wrote < 0) {
        transfer.diskError = static_cast<int>(-wrote);
        return 0;
      }
      range.got += wanted;
    }
    if (wanted < size) {
      transfer.reachedEnd = true;
      return 0;
    }
    return size;
  }

  // --- starting --------------------------------------------------------------

  void Start(std::size_t itemIndex, std::size_t rangeIndex) {
    QueueItem& item = items[itemIndex];
    Range& range = item.ranges[rangeIndex];
    const std::string rangeText = RangeRequestText(range);
    // Asked of the file whose other bytes arrived, once something arrived.
    const std::string ifRange = item.Arrived() > 0 || item.total >= 0 ? IfRangeValue(item) : std::string();
    transfers.push_back(
        StartTransfer(multi, *this, itemIndex, rangeIndex, item.request, rangeText.c_str(), ifRange, options, &pacing));
    range.active = true;
  }

  void Stop(QueueTransfer* transfer) {
    items[transfer->item].ranges[transfer->range].active = false;
    transfers.erase(std::find(transfers.begin(), transfers.end(), transfer));
    EndTransfer(multi, transfer);
  }

  void StopItem(std::size_t itemIndex) {
    for (QueueTransfer* transfer : std::vector<QueueTransfer*>(transfers)) {
      if (transfer->item == itemIndex) Stop(transfer);
    }
  }

  // Splits a running range of the item for one more transfer; the index of
  // the new range, or -1 when the item is not worth splitting.
  int Split(QueueItem& item) {
    if (!item.rangesHonoured || item.total < 0 || ActiveRanges(item.ranges) >= options.rangesPerItem) return -1;
    return SplitLargestRange(item.ranges, options.smallestRange);
  }

  // Transfers running, a stream's reading of its playlist counted as one.
  int Running() const {
    int running = static_cast<int>(transfers.size());
    for (const auto& [index, stream] : streams) running += stream->Running();
    return running;
  }

  StreamDownload* StreamOf(const QueueTransfer* transfer) {
    for (auto& [index, stream] : streams) {
      if (stream->Owns(transfer)) return stream.get();
    }
    return nullptr;
  }

  void StartTransfers(Clock::time_point now) {
    while (Running() < options.connections) {
      if (StartDueRange(now)) continue;
      int started = 0;
      for (auto& [index, stream] : streams) started += stream->StartTransfers(multi, options.connections - Running(), now);
      if (started > 0) continue;
      if (nextItem < items.size()) {
        const std::size_t index = nextItem++;
        if (streams.count(index) > 0) {
          streams[index]->Begin();
          continue;
        }
        QueueItem& item = items[index];
        if (OpenItem(item, disk, TakenByOtherThan(item))) Finish(index);  // a noted item may be complete already
        continue;
      }
      bool split = false;
      for (std::size_t i = 0; i < items.size() && !split; ++i) {
        if (items[i].state != ItemState::kRunning) continue;
        const int added = Split(items[i]);
        if (added >= 0) {
          Start(i, static_cast<std::size_t>(added));
          split = true;
        }
      }
      if (!split) return;
    }
  }

  bool StartDueRange(Clock::time_point now) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      QueueItem& item = items[i];
      if (item.state != ItemState::kRunning || ActiveRanges(item.ranges) >= options.rangesPerItem) continue;
      const int due = NextDueRange(item.ranges, now);
      if (due < 0) continue;
      Start(i, static_cast<std::size_t>(due));
      return true;
    }
    return false;
  }

  // --- finishing -------------------------------------------------------------

  void Done(QueueTransfer* transfer, CURLcode result) {
    const std::size_t index = transfer->item;
    QueueItem& item = items[index];
    Range& range = item.ranges[transfer->range];
    if (transfer->rangeless || range.dropped || item.state != ItemState::kRunning) {
      Stop(transfer);
      return;
    }
    if (transfer->sameAsFinished) {
      StopItem(index);
      KeepFinishedFile(item, disk);
      return;
    }
    if (transfer->changed) {
      // What arrived belongs to another file: the whole file comes anew.
      const AnswerHead head = transfer->head;
      const std::int64_t total = transfer->answerTotal;
      StopItem(index);
      RestartItem(item, disk, head, total);
      return;
    }
    if (transfer->diskError != 0) {
      const int error = transfer->diskError;
      Stop(transfer);
      Fail(item, WriteFailure(error));
      return;
    }
    const bool ended = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer->reachedEnd);
    if (ended && range.end < 0) {
      // The size came only with the end of the answer.
      range.end = range.start + range.got - 1;
      if (item.total < 0) item.total = range.start + range.got;
      range.done = true;
    }
    if (ended && (range.done || range.Left() == 0)) {
      range.done = true;
      range.tries = 0;
      Stop(transfer);
      Finish(index);
      return;
    }
    const TransferFailure failure =
        ended ? TransferFailure{FailureCause::kClosedEarly, 0, {}} : FailureOf(*transfer, result);
    Stop(transfer);
    ++range.tries;
    if (MayPass(failure) && range.tries < options.tries) {
      ++item.retries;
      range.due = Clock::now() + std::chrono::milliseconds(
                                     RetryDelayMs(range.tries, options.firstRetryDelayMs, options.longestRetryDelayMs));
      return;
    }
    Fail(item, failure);
  }

  void Fail(QueueItem& item, TransferFailure failure) {
    StopItem(static_cast<std::size_t>(&item - items.data()));
    FailItem(item, disk, std::move(failure));
  }

  // Gives a complete item its final name.
  void Finish(std::size_t index) {
    QueueItem& item = items[index];
    if (item.state != ItemState::kRunning) return;
    for (const Range& range : item.ranges) {
      if (!range.dropped && !range.done) return;
    }
    StopItem(index);
    CompleteItem(item, disk, TakenByOtherThan(item));
  }

  // --- running ---------------------------------------------------------------

  void StopAll() {
    while (!transfers.empty()) Stop(transfers.back());
    for (auto& [index, stream] : streams) stream->StopTransfers(multi);
  }

  // Whether a name is the target of another item than `item`, for the names
  // it may not take.
  std::function<bool(const Path&)> TakenByOtherThan(const QueueItem& item) const {
    return [this, &item](const Path& path) {
      return std::any_of(items.begin(), items.end(),
                         [&](const QueueItem& other) { return &other != &item && other.request.target == path; });
    };
  }

  void Publish(Clock::time_point now, bool force) {
    if (!force && now - lastPublished < kProgressEvery) return;
    lastPublished = now;
    QueueProgress progress;
    std::int64_t bytes = 0;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      QueueItem& item = items[i];
      const auto stream = streams.find(i);
      ItemProgress shown = stream != streams.end() ? stream->second->Progress(now) : ProgressOfItem(item, now);
      bytes += shown.figures.bytes;
      const std::int64_t size = stream != streams.end() ? shown.figures.total : item.total;
      total = total < 0 || size < 0 ? -1 : total + size;
      progress.items.push_back(std::move(shown));
    }
    totalSpeed.Sample(bytes, now);
    progress.total = FiguresOf(bytes, total, totalSpeed.BytesPerSecond());
    progress.paused = paused;
    std::lock_guard<std::mutex> lock(mutex);
    published = std::move(progress);
  }

  bool Busy() const {
    if (nextItem < items.size()) return true;
    return std::any_of(items.begin(), items.end(), [](const QueueItem& item) { return item.state == ItemState::kRunning; });
  }

  int WaitMs(Clock::time_point now) {
    auto wait = std::chrono::milliseconds(kProgressEvery);
    for (const QueueItem& item : items) {
      if (item.state == ItemState::kRunning) wait = UntilDue(item.ranges, now, wait);
    }
    return pacing.WaitMs(static_cast<int>(wait.count()));
  }

  QueueProgress Run() {
    InitTransfersOnce();
    {
      std::lock_guard<std::mutex> lock(mutex);
      multi = curl_multi_init();
    }
    while (Busy()) {
      const Clock::time_point now = Clock::now();
      if (cancelWanted) {
        StopAll();
        for (auto& [index, stream] : streams) stream->Stop(multi, ItemState::kCancelled);
        for (QueueItem& item : items) {
          if (item.state == ItemState::kWaiting || item.state == ItemState::kRunning) {
            item.state = ItemState::kCancelled;
            KeepItem(item, disk);
          }
        }
        nextItem = items.size();
        break;
      }
      if (pauseWanted != paused) {
        paused = pauseWanted;
        if (paused) StopAll();
      }
      if (rateWanted != pacing.rate()) pacing.SetRate(rateWanted);
      if (!paused) StartTransfers(now);
      pacing.Release();
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        QueueTransfer* transfer = TransferOf(message->easy_handle);
        if (StreamDownload* stream = StreamOf(transfer)) {
          stream->Ended(multi, transfer, message->data.result);
        } else {
          Done(transfer, message->data.result);
        }
      }
      for (auto& [index, stream] : streams) {
        const QueueItem& item = items[index];
        stream->Advance(multi, TakenByOtherThan(item));
      }
      Publish(Clock::now(), false);
      if (!Busy()) break;
      curl_multi_poll(multi, nullptr, 0, paused ? 1000 : WaitMs(Clock::now()), nullptr);
    }
    StopAll();
    for (auto& [index, stream] : streams) stream->Stop(multi, ItemState::kCancelled);
    for (QueueItem& item : items) {
      if (item.state == ItemState::kRunning) KeepItem(item, disk);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
    Publish(Clock::now(), true);
    std::lock_guard<std::mutex> lock(mutex);
    published.finished = true;
    return published;
  }

  void Wake() {
    std::lock_guard<std::mutex> lock(mutex);
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

DownloadQueue::DownloadQueue(std::vector<DownloadItem> items, QueueOptions options, QueueDisk& disk)
    : impl_(std::make_unique<Impl>(std::move(items), options, disk)) {}

DownloadQueue::~DownloadQueue() = default;

QueueProgress DownloadQueue::Run() { return impl_->Run(); }

void DownloadQueue::Pause() {
  impl_->pauseWanted = true;
  impl_->Wake();
}

void DownloadQueue::Resume() {
  impl_->pauseWanted = false;
  impl_->Wake();
}

void DownloadQueue::SetSpeedLimit(std::int64_t bytesPerSecond) {
  impl_->rateWanted = std::max<std::int64_t>(0, bytesPerSecond);
  impl_->Wake();
}

void DownloadQueue::Cancel() {
  impl_->cancelWanted = true;
  impl_->Wake();
}

QueueProgress DownloadQueue::Progress() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->published;
}
