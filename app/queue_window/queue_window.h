// The download queue window: every file with its size, progress, speed, time
// left and state, a line for the whole queue, pause/resume and cancel, and
// "下载完成后合并", which joins the parts by their container once all arrived.
// It is the program's one queue: later downloads join it (Add). Each item's
// right-click menu opens the file or its folder with the desktop's opener,
// retries a failed or cancelled item from what arrived, removes items from
// the list and copies the download address; a double-click opens a
// finished file and Delete removes the selected items. While the queue runs,
// the title shows how far it is ("下载队列 - 42%"); when it has ended, the
// notifier, if set, is told the counts and the folder.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/queue_window/queue_notice.h"
#include "app/queue_window/queue_runs.h"
#include "join/join_files.h"
#include "queue/download_queue.h"
#include "text/text.h"

class JoinTask;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

class QueueWindow : public QWidget {
  Q_OBJECT

 public:
  // Opens a file or folder with the desktop's program for it; false when
  // none could be started.
  using Opener = std::function<bool(const QUrl& location)>;
  // Asked before items with `fileCount` unfinished files beside them leave
  // the list: true deletes the files, false keeps them, nothing keeps the
  // items in the list.
  using LeftoverQuestion = std::function<std::optional<bool>(QWidget* owner, int fileCount)>;
  // Tells the desktop that the queue has ended (desktop_notice.h).
  using Notifier = std::function<void(const QueueNotice& notice)>;

  // Starts fetching `items` at once on a thread of its own. `disk` must
  // outlive the window.
  explicit QueueWindow(std::vector<DownloadItem> items, QueueOptions options = {},
                       QueueDisk& disk = SystemQueueDisk(), QWidget* parent = nullptr);
  // Cancels what is still running (what arrived is kept) and waits for it.
  ~QueueWindow() override;

  // Appends `items` to the queue; they start once the items fetched now have
  // ended (at once when none are).
  void Add(std::vector<DownloadItem> items);
  // The queue's options from now on: the speed limit at once, the rest
  // (connections, proxy) for the files that start after the present ones.
  void SetOptions(const QueueOptions& options) { runs_.SetOptions(options); }

  // The video's title (GBK), which names the joined file.
  void SetVideoTitle(Text gbkTitle) { title_ = std::move(gbkTitle); }
  // Replaces QDesktopServices::openUrl (the desktop's xdg-open).
  void SetOpener(Opener opener) { opener_ = std::move(opener); }
  // Replaces the message box that asks whether to delete unfinished files.
  void SetLeftoverQuestion(LeftoverQuestion question) { leftoverQuestion_ = std::move(question); }
  // Each time the queue ends, `notifier` gets NoticeOf its progress (when
  // there is one). None until set.
  void SetNotifier(Notifier notifier) { notifier_ = std::move(notifier); }

  // True once every item is done, failed or cancelled.
  bool Finished() const { return finished_; }
  // True while the downloaded parts are being joined.
  bool Joining() const { return joinTask_ != nullptr; }
  // How the join ended; empty before it ended or when there was none.
  const std::optional<JoinResult>& JoinOutcome() const { return joinOutcome_; }
  // The latest progress shown.
  const QueueProgress& Shown() const { return shown_; }
  // What the item on row `row` fetches; `row` must be a row of the table.
  const DownloadItem& Request(int row) const { return runs_.Request(static_cast<std::size_t>(row)); }

  // The commands of an item's menu, by row of the table. Each returns false,
  // doing nothing, when it does not apply to the row.
  // "打开": opens the finished file.
  bool OpenFile(int row);
  // "打开所在文件夹": opens the folder the file goes to.
  bool OpenFolder(int row);
  // "重试": a failed or cancelled item goes on from what arrived.
  bool Retry(int row);
  // "移除": takes the items off the list (not those still fetching or waiting
  // in the running downloads), after asking whether their unfinished files
  // go too; a finished file always stays. False when the question was
  // declined or no row could go.
  bool Remove(std::vector<int> rows);
  // "复制下载地址": puts the item's address on the clipboard.
  bool CopyAddress(int row);

  // The menu of row `row`, made anew: "打开", "打开所在文件夹", "重试", "移除",
  // "复制下载地址", each enabled where it applies ("移除" acts on the
  // selected rows when `row` is one of them).
  QMenu* ItemMenu(int row);
  // The rows selected in the table, in order.
  std::vector<int> SelectedRows() const;

  QTreeWidget* table() const { return table_; }
  QLabel* summary() const { return summary_; }
  QPushButton* pauseButton() const { return pauseButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QCheckBox* joinBox() const { return joinBox_; }

 signals:
  // Each time the queue has ended (again, after items joined or were retried).
  void finished();
  // Once, when the join of the parts has ended.
  void joinEnded();

 public slots:
  // Shows the queue's progress now.
  void Refresh();
  void TogglePause();
  void Cancel();

 protected:
  // Delete in the table removes the selected items.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Adds table rows for the items the queue holds beyond the table's.
  void AddTableRows();
  // Shows the queue's progress as of its last poll in the rows and the summary.
  void ShowProgress();
  // The queue works again: its buttons and the refresh come back.
  void Restart();
  // Opens `path` with the opener; says so when it cannot.
  bool Open(const QString& path);
  // Starts joining the parts when asked for and every part arrived; else
  // says why there is no join.
  void StartJoin();
  // Shows the join's progress, and its outcome once it ended.
  void PollJoin();

  QueueDisk& disk_;
  QueueRuns runs_;
  QueueProgress shown_;
  bool finished_ = false;
  bool pauseWanted_ = false;
  Text title_;
  Opener opener_;
  LeftoverQuestion leftoverQuestion_;
  Notifier notifier_;
  std::unique_ptr<JoinTask> joinTask_;
  std::optional<JoinResult> joinOutcome_;
  QTreeWidget* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QCheckBox* joinBox_ = nullptr;
  QMenu* itemMenu_ = nullptr;
  QTimer* timer_ = nullptr;
};
