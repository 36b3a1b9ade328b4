/*
 * Builds the queue window and drives a QueueRuns from a 200 ms timer. Each Refresh polls the runs
 * and rewrites every row and the summary. When the queue has ended it stops the timer, disables
 * pause and cancel, notifies, emits finished and, if the join box is checked, starts a JoinTask.
 * While a join works, Refresh only polls the join and Cancel cancels the join alone. Table rows
 * match QueueRuns entries by index: AddTableRows appends rows for new entries, and Remove deletes
 * the same indexes from both.
 */
#include "app/queue_window/queue_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/queue_window/leftover_files.h"
#include "app/queue_window/queue_cells.h"
#include "app/shell/qt_text.h"
#include "exports/joined_video.h"
#include "join/join_message.h"
#include "join/join_task.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "text/code_page.h"

namespace {

// The poll interval used by the constructor, Restart and StartJoin.
constexpr int kRefreshMs = 200;
// This column holds a QProgressBar widget per row rather than text, so ShowProgress sets no text
// there.
constexpr int kProgressColumn = 2;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Paths are byte strings in the local file-name encoding, decoded the way QFile does.
QString FromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// True deletes, false keeps, and nullopt for any other close (Cancel or the window's close), on
// which Remove leaves everything as it was.
std::optional<bool> AskAboutLeftovers(QWidget* owner, int fileCount) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("移除"),
                  QStringLiteral("要同时删除 %1 个未完成的部分文件吗？删除后，再下载就要从头开始。").arg(fileCount),
                  QMessageBox::NoButton, owner);
  QPushButton* remove = box.addButton(QStringLiteral("删除文件"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(QStringLiteral("保留文件"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  // Keeping is the default, so pressing Enter never deletes files.
  box.setDefaultButton(keep);
  box.exec();
  if (box.clickedButton() == remove) return true;
  if (box.clickedButton() == keep) return false;
  return std::nullopt;
}

}  // namespace

QueueWindow::QueueWindow(std::vector<DownloadItem> items, QueueOptions options, QueueDisk& disk, QWidget* parent)
    : QWidget(parent),
      disk_(disk),
      runs_(options, disk),
      opener_([](const QUrl& location) { return QDesktopServices::openUrl(location); }),
      leftoverQuestion_(AskAboutLeftovers) {
  setWindowTitle(QStringLiteral("下载队列"));
  resize(760, 320);

  table_ = new QTreeWidget(this);
  table_->setObjectName(QStringLiteral("队列列表"));
  table_->setRootIsDecorated(false);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headings;
  for (const std::string& heading : QueueHeadings()) headings << FromUtf8(heading);
  table_->setHeaderLabels(headings);
  table_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->header()->setStretchLastSection(false);
  table_->setColumnWidth(1, 150);
  table_->setColumnWidth(kProgressColumn, 120);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  itemMenu_ = new QMenu(this);
  connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = table_->itemAt(at);
    if (item == nullptr) return;
    // Right-clicking an unselected row makes it current; ItemMenu then removes only that row
    // unless it is among the selected ones.
    if (!item->isSelected()) table_->setCurrentItem(item);
    ItemMenu(table_->indexOfTopLevelItem(item))->exec(table_->viewport()->mapToGlobal(at));
  });
  connect(table_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { OpenFile(table_->indexOfTopLevelItem(item)); });
  // Lets eventFilter see the table's Delete key.
  table_->installEventFilter(this);

  summary_ = new QLabel(this);
  pauseButton_ = new QPushButton(QStringLiteral("暂停"), this);
  cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
  connect(pauseButton_, &QPushButton::clicked, this, &QueueWindow::TogglePause);
  connect(cancelButton_, &QPushButton::clicked, this, &QueueWindow::Cancel);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setWordWrap(true);
  joinBox_ = new QCheckBox(QStringLiteral("下载完成后合并"), this);
  joinBox_->setToolTip(QStringLiteral("全部文件下载完成后，按格式把它们合并成一个可播放的视频（原文件保留）"));
  connect(joinBox_, &QCheckBox::toggled, this, [this](bool on) {
    // Checking the box after the end starts the join then, but never while one works or once one
    // has an outcome.
    if (on && finished_ && joinTask_ == nullptr && !joinOutcome_) StartJoin();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(joinBox_);
  buttons->addWidget(pauseButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &QueueWindow::Refresh);
  // Entries first: AddTableRows makes a row for each entry beyond the rows the table already has.
  runs_.Add(std::move(items));
  AddTableRows();
  timer_->start(kRefreshMs);
  // Polling once now starts the first run without waiting for the first tick.
  Refresh();
}

QueueWindow::~QueueWindow() { joinTask_.reset(); }

void QueueWindow::Add(std::vector<DownloadItem> items) {
  // An empty list neither adds rows nor restarts a finished window.
  if (items.empty()) return;
  runs_.Add(std::move(items));
  AddTableRows();
  ShowProgress();
  // Clears finished_, so the timer polls again and the next end emits finished again.
  Restart();
}

void QueueWindow::AddTableRows() {
  // Starting from the table's count adds rows only for new entries: 3 rows and 5 entries add rows
  // 3 and 4.
  for (int i = table_->topLevelItemCount(); i < static_cast<int>(runs_.Count()); ++i) {
    auto* row = new QTreeWidgetItem(table_);
    auto* bar = new QProgressBar(table_);
    bar->setRange(0, 100);
    table_->setItemWidget(row, kProgressColumn, bar);
  }
}

void QueueWindow::Restart() {
  finished_ = false;
  pauseButton_->setEnabled(true);
  cancelButton_->setEnabled(true);
  // The timer was stopped when the queue ended or a join finished; starting it resumes polling.
  if (!timer_->isActive()) timer_->start(kRefreshMs);
  Refresh();
}

void QueueWindow::Refresh() {
  // While a join works the downloads are not polled here, so items added meanwhile start only
  // after the join ends.
  if (joinTask_ != nullptr) {
    PollJoin();
    return;
  }
  // After the end nothing is polled until Restart clears finished_.
  if (finished_) return;
  runs_.Poll();
  ShowProgress();
  if (shown_.finished) {
    finished_ = true;
    timer_->stop();
    pauseButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    if (notifier_) {
      // The notifier is called only when NoticeOf gives a notice.
      if (const std::optional<QueueNotice> notice = NoticeOf(shown_)) notifier_(*notice);
    }
    emit finished();
    // A recorded outcome blocks a second join; otherwise the box is enabled only when there are
    // parts to join.
    if (joinBox_->isChecked() && !joinOutcome_) {
      StartJoin();
    } else {
      joinBox_->setEnabled(!joinOutcome_ && !PartsToJoin(shown_).empty());
    }
  }
}

void QueueWindow::ShowProgress() {
  shown_ = runs_.Progress();
  // Enabled only with more than one item and no join outcome; Refresh may change this once the
  // queue ends.
  joinBox_->setEnabled(shown_.items.size() > 1 && !joinOutcome_);
  for (std::size_t i = 0; i < shown_.items.size(); ++i) {
    QTreeWidgetItem* row = table_->topLevelItem(static_cast<int>(i));
    const QueueCells cells = CellsOf(shown_.items[i], shown_.paused);
    row->setText(0, FromUtf8(cells.name));
    row->setText(1, FromUtf8(cells.size));
    row->setText(3, FromUtf8(cells.speed));
    row->setText(4, FromUtf8(cells.timeLeft));
    row->setText(5, FromUtf8(cells.state));
    row->setToolTip(5, FromUtf8(cells.state));
    // The cast relies on AddTableRows having given every row its bar.
    static_cast<QProgressBar*>(table_->itemWidget(row, kProgressColumn))->setValue(cells.percent);
  }
  summary_->setText(FromUtf8(QueueSummary(shown_)));
  setWindowTitle(FromUtf8(QueueWindowTitle(shown_)));
}

// --- the items' commands -------------------------------------------------------

bool QueueWindow::Open(const QString& path) {
  // A false from the opener leads to the message, and Open returns false.
  if (opener_(QUrl::fromLocalFile(path))) return true;
  // "无法打开：" in GBK, then the path.
  ShowMessage(Utf8ToGbk("无法打开：" + path.toStdString()));
  return false;
}

bool QueueWindow::OpenFile(int row) {
  if (row < 0 || row >= static_cast<int>(shown_.items.size())) return false;
  const ItemProgress& item = shown_.items[static_cast<std::size_t>(row)];
  // Only a finished item opens; any other returns false with no message.
  if (item.state != ItemState::kDone) return false;
  return Open(FromLocal(item.path));
}

bool QueueWindow::OpenFolder(int row) {
  if (row < 0 || row >= static_cast<int>(shown_.items.size())) return false;
  // Works in any state, since the folder comes from the target path.
  return Open(FromLocal(DirectoryOf(shown_.items[static_cast<std::size_t>(row)].path)));
}

bool QueueWindow::Retry(int row) {
  // A negative row is refused before the cast; a row past the end is refused by CanRetry.
  if (row < 0 || !runs_.Retry(static_cast<std::size_t>(row))) return false;
  // A window that has already ended polls again and starts a run for the retried item.
  Restart();
  return true;
}

bool QueueWindow::Remove(std::vector<int> rows) {
  // Sorted and deduplicated: rows {3, 1, 3} become {1, 3}, so no index is removed twice.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Rows that cannot go, such as one still fetching, are dropped, and the others still go.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [this](int row) { return row < 0 || !runs_.CanRemove(static_cast<std::size_t>(row)); }),
             rows.end());
  if (rows.empty()) return false;
  std::vector<Path> leftovers;
  for (const int row : rows) {
    const std::size_t index = static_cast<std::size_t>(row);
    // A finished item's files stay, so it adds nothing to delete.
    if (shown_.items[index].state == ItemState::kDone) continue;
    for (const Path& file : LeftoverFiles(shown_.items[index], runs_.Request(index), disk_)) leftovers.push_back(file);
  }
  if (!leftovers.empty()) {
    const std::optional<bool> deleteFiles = leftoverQuestion_(this, static_cast<int>(leftovers.size()));
    // Declined: nothing is deleted or removed, and Remove returns false.
    if (!deleteFiles) return false;
    if (*deleteFiles) {
      for (const Path& file : leftovers) disk_.Remove(file);
    }
  }
  // From the last row up, so that the rows before keep their numbers.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    runs_.Remove(static_cast<std::size_t>(*row));
    // The row goes with the same index as its entry, so rows and entries stay aligned.
    delete table_->takeTopLevelItem(*row);
  }
  // shown_ still holds the removed items, so it is rebuilt from the queue before it is read again.
  ShowProgress();
  return true;
}

bool QueueWindow::CopyAddress(int row) {
  // Checked against the entries rather than shown_, since Request reads the entries.
  if (row < 0 || row >= static_cast<int>(runs_.Count())) return false;
  return SetClipboardText(runs_.Request(static_cast<std::size_t>(row)).address);
}

std::vector<int> QueueWindow::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : table_->selectedItems()) rows.push_back(table_->indexOfTopLevelItem(item));
  // Sorted so the rows are in table order, whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

QMenu* QueueWindow::ItemMenu(int row) {
  itemMenu_->clear();
  const bool valid = row >= 0 && row < static_cast<int>(shown_.items.size());
  // kWaiting only gives state a value for an invalid row; the actions that need the row are
  // disabled through `valid`.
  const ItemState state = valid ? shown_.items[static_cast<std::size_t>(row)].state : ItemState::kWaiting;
  std::vector<int> removed = SelectedRows();
  // Removal acts on the whole selection when `row` is in it, else on `row` alone.
  if (std::find(removed.begin(), removed.end(), row) == removed.end()) removed = {row};

  QAction* open = itemMenu_->addAction(QStringLiteral("打开"), this, [this, row] { OpenFile(row); });
  open->setEnabled(valid && state == ItemState::kDone);
  QAction* folder = itemMenu_->addAction(QStringLiteral("打开所在文件夹"), this, [this, row] { OpenFolder(row); });
  folder->setEnabled(valid);
  QAction* retry = itemMenu_->addAction(QStringLiteral("重试"), this, [this, row] { Retry(row); });
  // `valid` is tested first, so a negative row is never cast to an index.
  retry->setEnabled(valid && runs_.CanRetry(static_cast<std::size_t>(row)));
  QAction* remove = itemMenu_->addAction(QStringLiteral("移除"), this, [this, removed] { Remove(removed); });
  // Enabled when at least one row can go; Remove skips the others.
  remove->setEnabled(std::any_of(removed.begin(), removed.end(), [this](int each) {
    return each >= 0 && runs_.CanRemove(static_cast<std::size_t>(each));
  }));
  // The shortcut is shown in the menu; Delete pressed in the table is handled by eventFilter.
  remove->setShortcut(QKeySequence::Delete);
  QAction* copy = itemMenu_->addAction(QStringLiteral("复制下载地址"), this, [this, row] { CopyAddress(row); });
  copy->setEnabled(valid);
  return itemMenu_;
}

bool QueueWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
    Remove(SelectedRows());
    // The key is consumed, so the table does not handle Delete as well.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- joining -------------------------------------------------------------------

void QueueWindow::StartJoin() {
  joinBox_->setEnabled(false);
  const std::vector<Path> parts = PartsToJoin(shown_);
  if (parts.empty()) {
    // The note is added only when there are several items; a single item gets nothing.
    if (shown_.items.size() > 1) summary_->setText(summary_->text() + QStringLiteral("　有文件未完成，未合并"));
    return;
  }
  // The joined file is named from the title and the first part.
  joinTask_ = std::make_unique<JoinTask>(parts, JoinedVideoPath(title_, parts.front()));
  // Cancel is enabled again so it can stop the join, and the timer polls the join.
  cancelButton_->setEnabled(true);
  timer_->start(kRefreshMs);
  PollJoin();
}

void QueueWindow::PollJoin() {
  if (!joinTask_->Finished()) {
    // Permille over 10 gives the percent: 734 shows 73%.
    summary_->setText(QStringLiteral("正在合并…　%1%").arg(joinTask_->Permille() / 10));
    return;
  }
  const JoinResult result = joinTask_->Wait();
  joinTask_.reset();
  // Items that joined meanwhile keep the refresh going.
  if (finished_) {
    timer_->stop();
    cancelButton_->setEnabled(false);
  }
  switch (result.status) {
    case JoinStatus::kJoined:
      summary_->setText(QStringLiteral("已合并为 ") + FromLocal(result.file));
      break;
    case JoinStatus::kCancelled: summary_->setText(QStringLiteral("合并已取消")); break;
    case JoinStatus::kUnreadable:
    case JoinStatus::kRefused:
    case JoinStatus::kMismatch:
    // Every failure status shows the message JoinFailureMessage gives, decoded from GBK.
    case JoinStatus::kWriteFailed: summary_->setText(FromGbk(JoinFailureMessage(result))); break;
  }
  // The recorded outcome keeps this window from starting another join.
  joinOutcome_ = result;
  emit joinEnded();
}

// --- pause and cancel ----------------------------------------------------------

void QueueWindow::TogglePause() {
  // The window's own flag sets the button's label; QueueRuns keeps its own wish.
  pauseWanted_ = !pauseWanted_;
  if (pauseWanted_) {
    runs_.Pause();
  } else {
    runs_.Resume();
  }
  pauseButton_->setText(pauseWanted_ ? QStringLiteral("继续") : QStringLiteral("暂停"));
  // The paused state shows at once, not at the next tick.
  Refresh();
}

void QueueWindow::Cancel() {
  if (joinTask_ != nullptr) {
    // During a join only the join is cancelled; the downloads are left as they are.
    joinTask_->Cancel();
    return;
  }
  runs_.Cancel();
  // QueueRuns::Cancel clears its pause wish too, so the button goes back to pause.
  pauseWanted_ = false;
  pauseButton_->setText(QStringLiteral("暂停"));
  Refresh();
}
