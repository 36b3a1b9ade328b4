/*
 * Keeps the queue's entries and hands them to DownloadQueue runs, one run at a time on the
 * `running_` thread. Add and Retry mark entries as waiting. Poll copies the working run's per-item
 * report into each entry through its `inRun` number, and ends the run once it reports finished.
 * Then, unless a pause is wanted, StartRun gives every waiting entry to a new run. Progress is
 * built only from the entries' stored copies, so it shows the state as of the last Poll.
 */
#include "app/queue_window/queue_runs.h"

#include <algorithm>

namespace {

// How an item that waits for a run is shown.
ItemProgress WaitingProgress(const DownloadItem& request) {
  // Only the path and the muxed flag are filled in; the state stays the ItemProgress default,
  // which the tests read back as kWaiting.
  ItemProgress shown;
  shown.path = request.target;
  shown.stream = IsMuxedItem(request);
  return shown;
}

// The two end states an item may be retried from; kDone is not among them.
bool Stopped(ItemState state) { return state == ItemState::kFailed || state == ItemState::kCancelled; }

}  // namespace

QueueRuns::QueueRuns(QueueOptions options, QueueDisk& disk) : options_(options), disk_(disk) {}

QueueRuns::~QueueRuns() {
  // Cancel comes before the join, so the join waits only for the run to stop, not for it to fetch
  // everything.
  if (run_ != nullptr) run_->Cancel();
  if (running_.joinable()) running_.join();
}

void QueueRuns::Add(std::vector<DownloadItem> items) {
  for (DownloadItem& item : items) {
    Entry entry;
    entry.shown = WaitingProgress(item);
    entry.request = std::move(item);
    entry.waiting = true;
    entries_.push_back(std::move(entry));
  }
}

bool QueueRuns::CanRetry(std::size_t index) const {
  // An entry that already waits is not retryable, so a second Retry before the next run returns
  // false.
  return index < entries_.size() && !entries_[index].waiting && Stopped(entries_[index].shown.state);
}

bool QueueRuns::Retry(std::size_t index) {
  if (!CanRetry(index)) return false;
  // Besides hiding the old run's report from Poll, inRun at -1 lets CanRemove accept the entry.
  Entry& entry = entries_[index];
  entry.inRun = -1;  // what the working run still says of it no longer counts
  entry.waiting = true;
  entry.shown = WaitingProgress(entry.request);
  return true;
}

bool QueueRuns::CanRemove(std::size_t index) const {
  if (index >= entries_.size()) return false;
  const Entry& entry = entries_[index];
  // An entry outside the working run can always go; one inside it can go only once its last copied
  // state is neither kWaiting nor kRunning.
  return entry.inRun < 0 || (entry.shown.state != ItemState::kWaiting && entry.shown.state != ItemState::kRunning);
}

bool QueueRuns::Remove(std::size_t index) {
  if (!CanRemove(index)) return false;
  // Later entries shift down by one, but their inRun numbers index the run's own list, so they
  // stay right.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void QueueRuns::Poll() {
  if (run_ != nullptr) {
    const QueueProgress progress = run_->Progress();
    for (Entry& entry : entries_) {
      // inRun indexes the run's item list; the bounds check keeps a shorter list from being read
      // past its end.
      if (entry.inRun >= 0 && static_cast<std::size_t>(entry.inRun) < progress.items.size()) {
        entry.shown = progress.items[static_cast<std::size_t>(entry.inRun)];
      }
    }
    runPaused_ = progress.paused;
    runTotal_ = progress.total;
    // The report is copied before EndRun resets inRun, so every entry keeps its final state.
    if (progress.finished) EndRun();
  }
  // Also reached right after EndRun in the same call, so a run that ended with entries waiting is
  // followed at once by the next one.
  if (run_ == nullptr && !pauseWanted_) StartRun();
}

void QueueRuns::SetOptions(const QueueOptions& options) {
  options_ = options;
  if (run_ != nullptr) run_->SetSpeedLimit(options.bytesPerSecond);
}

void QueueRuns::StartRun() {
  std::vector<DownloadItem> items;
  for (Entry& entry : entries_) {
    if (!entry.waiting) continue;
    entry.waiting = false;
    // Example: for entries waiting, done, waiting, the first gets inRun 0 and the third inRun 1,
    // matching items[0] and items[1] of the run.
    entry.inRun = static_cast<int>(items.size());
    items.push_back(entry.request);
  }
  if (items.empty()) return;
  run_ = std::make_unique<DownloadQueue>(std::move(items), options_, disk_);
  // The thread holds a raw pointer, so run_ must not be reset before the join; EndRun and the
  // destructor join first.
  running_ = std::thread([run = run_.get()] { run->Run(); });
}

void QueueRuns::EndRun() {
  if (running_.joinable()) running_.join();
  run_.reset();
  runPaused_ = false;
  runTotal_ = {};
  // No entry points into a run now, so Poll leaves every shown copy alone until the next run.
  for (Entry& entry : entries_) entry.inRun = -1;
}

QueueProgress QueueRuns::Progress() const {
  QueueProgress progress;
  std::int64_t bytes = 0;
  std::int64_t total = 0;
  for (const Entry& entry : entries_) {
    progress.items.push_back(entry.shown);
    bytes += entry.shown.figures.bytes;
    const std::int64_t size = entry.shown.figures.total;
    // One unknown (negative) size makes the sum -1 and keeps it there: sizes 100, -1, 50 give -1.
    total = total < 0 || size < 0 ? -1 : total + size;
  }
  progress.total = FiguresOf(bytes, total, run_ != nullptr ? runTotal_.bytesPerSecond : 0);
  // Without a run, paused is the wish, so a pause set before any run already shows.
  progress.paused = run_ != nullptr ? runPaused_ : pauseWanted_;
  progress.finished = run_ == nullptr && std::none_of(entries_.begin(), entries_.end(),
                                                      [](const Entry& entry) { return entry.waiting; });
  return progress;
}

void QueueRuns::Pause() {
  pauseWanted_ = true;
  if (run_ != nullptr) run_->Pause();
}

void QueueRuns::Resume() {
  pauseWanted_ = false;
  if (run_ != nullptr) run_->Resume();
}

void QueueRuns::Cancel() {
  pauseWanted_ = false;
  if (run_ != nullptr) run_->Cancel();
  for (Entry& entry : entries_) {
    if (!entry.waiting) continue;
    entry.waiting = false;
    // Waiting entries never reached a run, so they are marked here; entries inside the run get
    // kCancelled from its report on a later Poll.
    entry.shown.state = ItemState::kCancelled;
  }
}
