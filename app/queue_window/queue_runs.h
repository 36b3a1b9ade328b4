// The program's one download queue as the queue window keeps it: items join
// it at any time, and a failed or cancelled item can be tried again. Items
// are fetched by DownloadQueue runs, one run at a time on a thread of its
// own: what joins or is retried while a run works waits for the next run,
// which Poll starts once the run before has ended. A retried item goes on
// from what arrived, as every run for the same target does (download_queue.h).
// No Qt; every member is called from one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "queue/download_queue.h"

class QueueRuns {
 public:
  // `disk` must outlive the queue.
  explicit QueueRuns(QueueOptions options = {}, QueueDisk& disk = SystemQueueDisk());
  // Cancels the run still working (what arrived is kept) and waits for it.
  ~QueueRuns();
  QueueRuns(const QueueRuns&) = delete;
  QueueRuns& operator=(const QueueRuns&) = delete;

  // Appends `items`, waiting for the next run.
  void Add(std::vector<DownloadItem> items);

  std::size_t Count() const { return entries_.size(); }
  // What item `index` fetches; `index` < Count().
  const DownloadItem& Request(std::size_t index) const { return entries_[index].request; }

  // True when item `index` failed or was cancelled and waits for nothing.
  bool CanRetry(std::size_t index) const;
  // Puts a failed or cancelled item back in the queue, waiting for the next
  // run, which takes up what arrived. False, and nothing done, otherwise.
  bool Retry(std::size_t index);
  // True unless the item is waiting or fetching in the run now working.
  bool CanRemove(std::size_t index) const;
  // Takes the item out of the queue (its files stay). False, and nothing
  // done, when it cannot be removed.
  bool Remove(std::size_t index);

  // Reads the working run's progress; starts a run for the waiting items
  // when none works (unless paused).
  void Poll();
  // The progress as of the last Poll, the items in the order they joined:
  // `finished` when no run works and nothing waits; the total's speed is the
  // working run's.
  QueueProgress Progress() const;

  // Pause stops the working run's transfers and starts no other; Resume goes
  // on. Cancel stops the working run and the waiting items (each kept as
  // cancelled, what arrived kept too); items that join later start at once,
  // not paused.
  void Pause();
  void Resume();
  void Cancel();

  // The options of the runs started from now on; the working run takes the
  // new speed limit at once.
  void SetOptions(const QueueOptions& options);
  const QueueOptions& options() const { return options_; }

 private:
  struct Entry {
    DownloadItem request;
    ItemProgress shown;
    int inRun = -1;        // its number in the working run; -1 when in none
    bool waiting = false;  // to start with the next run
  };
  void StartRun();
  void EndRun();

  QueueOptions options_;
  QueueDisk& disk_;
  std::vector<Entry> entries_;
  std::unique_ptr<DownloadQueue> run_;
  std::thread running_;
  bool pauseWanted_ = false;
  bool runPaused_ = false;
  TransferFigures runTotal_;
};
