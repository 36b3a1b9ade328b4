// The download queue window: every file with its size, progress, speed, time
// left and state, a line for the whole queue, and pause/resume and cancel.
#pragma once

#include <QWidget>
#include <memory>
#include <thread>
#include <vector>

#include "queue/download_queue.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class QueueWindow : public QWidget {
  Q_OBJECT

 public:
  // Starts fetching `items` at once on a thread of its own. `disk` must
  // outlive the window.
  explicit QueueWindow(std::vector<DownloadItem> items, QueueOptions options = {},
                       QueueDisk& disk = SystemQueueDisk(), QWidget* parent = nullptr);
  // Cancels what is still running (what arrived is kept) and waits for it.
  ~QueueWindow() override;

  // True once every item is done, failed or cancelled.
  bool Finished() const { return finished_; }
  // The latest progress shown.
  const QueueProgress& Shown() const { return shown_; }

  QTreeWidget* table() const { return table_; }
  QLabel* summary() const { return summary_; }
  QPushButton* pauseButton() const { return pauseButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 signals:
  // Once, when the queue has ended.
  void finished();

 public slots:
  // Shows the queue's progress now.
  void Refresh();
  void TogglePause();
  void Cancel();

 private:
  std::unique_ptr<DownloadQueue> queue_;
  std::thread running_;
  QueueProgress shown_;
  bool finished_ = false;
  bool pauseWanted_ = false;
  QTreeWidget* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* timer_ = nullptr;
};
