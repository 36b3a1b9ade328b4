// The download queue window: every file with its size, progress, speed, time
// left and state, a line for the whole queue, pause/resume and cancel, and
// "下载完成后合并", which joins the parts by their container once all arrived.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "join/join_files.h"
#include "queue/download_queue.h"
#include "text/text.h"

class JoinTask;
class QCheckBox;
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

  // The video's title (GBK), which names the joined file.
  void SetVideoTitle(Text gbkTitle) { title_ = std::move(gbkTitle); }

  // True once every item is done, failed or cancelled.
  bool Finished() const { return finished_; }
  // True while the downloaded parts are being joined.
  bool Joining() const { return joinTask_ != nullptr; }
  // How the join ended; empty before it ended or when there was none.
  const std::optional<JoinResult>& JoinOutcome() const { return joinOutcome_; }
  // The latest progress shown.
  const QueueProgress& Shown() const { return shown_; }

  QTreeWidget* table() const { return table_; }
  QLabel* summary() const { return summary_; }
  QPushButton* pauseButton() const { return pauseButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QCheckBox* joinBox() const { return joinBox_; }

 signals:
  // Once, when the queue has ended.
  void finished();
  // Once, when the join of the parts has ended.
  void joinEnded();

 public slots:
  // Shows the queue's progress now.
  void Refresh();
  void TogglePause();
  void Cancel();

 private:
  // Starts joining the parts when asked for and every part arrived; else
  // says why there is no join.
  void StartJoin();
  // Shows the join's progress, and its outcome once it ended.
  void PollJoin();

  std::unique_ptr<DownloadQueue> queue_;
  std::thread running_;
  QueueProgress shown_;
  bool finished_ = false;
  bool pauseWanted_ = false;
  Text title_;
  std::unique_ptr<JoinTask> joinTask_;
  std::optional<JoinResult> joinOutcome_;
  QTreeWidget* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QCheckBox* joinBox_ = nullptr;
  QTimer* timer_ = nullptr;
};
