/*
 * Lists dropped local files, lets them be reordered by dragging or by part number, and merges them
 * into one file, either byte by byte through MergeTask or by container through JoinTask. Each row
 * keeps the file's raw path bytes, and a merge reads the rows in their current order. A timer
 * polls the running task every kPollPeriodMs. While a task runs, ShowMerging swaps the hint, kind
 * choice and sort button for a progress bar and turns the merge button into a cancel button. A
 * finished task is reported by a message box and by the mergeEnded or joinEnded signal.
 */
#include "app/merge_window/merge_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "app/shell/outer_geometry.h"
#include "app/shell/owner_message_box.h"
#include "app/shell/qt_text.h"
#include "join/join_message.h"
#include "merge/merge_message.h"
#include "merge/merged_name.h"
#include "merge/part_order.h"
#include "merge/uri_list.h"
#include "platform/ui_services.h"
#include "text/code_page.h"

namespace {

const Text kShortcutMessage = Utf8ToGbk("请不要拖放快捷方式！");
constexpr std::string_view kShortcutTitle = "FileError";
const Text kFailureCaption = Utf8ToGbk("合并失败");

const QString kByBytes = QStringLiteral("按字节合并");
const QString kByContainer = QStringLiteral("按格式合并（可播放）");
const QString kSortByNumber = QStringLiteral("按序号排序");

constexpr std::string_view kUriListType = "text/uri-list";
// Item data slot on column 1 that holds the path's raw bytes; the column's text is only a decoded
// copy.
constexpr int kPathRole = Qt::UserRole;
// 50 ms between polls, so progress updates about twenty times a second.
constexpr int kPollPeriodMs = 50;
constexpr int kOuterLeft = 50;
constexpr int kOuterTop = 50;
constexpr int kOuterWidth = 478;
constexpr int kOuterHeight = 243;

// Copies exactly path.size() bytes, so the raw name passes through without any text conversion.
QByteArray PathBytes(const Path& path) { return QByteArray(path.data(), static_cast<qsizetype>(path.size())); }

}  // namespace

// Prefers the raw text/uri-list bytes. Only when they give no local path does it fall back to Qt's
// urls(), keeping local files and turning each into bytes with QFile::encodeName. An empty result
// means nothing to take, both on drag-enter and on drop.
std::vector<Path> DroppedPaths(const QMimeData& data) {
  // The list's own bytes keep names that are no valid text in any encoding.
  const QString uriListType = QString::fromLatin1(kUriListType.data(), kUriListType.size());
  if (data.hasFormat(uriListType)) {
    const QByteArray list = data.data(uriListType);
    std::vector<Path> paths = LocalPathsFromUriList(std::string_view(list.constData(), list.size()));
    if (!paths.empty()) return paths;
  }
  std::vector<Path> paths;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    if (!path.isEmpty()) paths.emplace_back(path.constData(), path.size());
  }
  return paths;
}

MergeWindow::MergeWindow(MergeDestination destination, MergeDisk& disk)
    : QWidget(nullptr), destination_(std::move(destination)), disk_(disk) {
  setWindowTitle(QStringLiteral("合并视频文件:"));
  OuterGeometryKeeper::Keep(this, QRect(kOuterLeft, kOuterTop, kOuterWidth, kOuterHeight));
  // `拖放对象1`: files dropped anywhere on the window reach dropEvent.
  setAcceptDrops(true);

  fileList_ = new QTreeWidget(this);
  fileList_->setObjectName(QStringLiteral("超级列表框1"));
  fileList_->setGeometry(8, 8, 456, 168);
  fileList_->setColumnCount(2);
  fileList_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("文件地址")});
  fileList_->setColumnWidth(0, 50);
  fileList_->setColumnWidth(1, 400);
  fileList_->setRootIsDecorated(false);
  fileList_->setItemsExpandable(false);
  fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
  fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileList_->setSortingEnabled(false);
  fileList_->setUniformRowHeights(true);
  fileList_->header()->setSectionsMovable(false);
  fileList_->header()->setStretchLastSection(false);
  // Rows are moved by dragging them within the list; files dragged in from
  // outside still reach the window's own drop handling.
  fileList_->setDragDropMode(QAbstractItemView::InternalMove);
  fileList_->setDefaultDropAction(Qt::MoveAction);
  fileList_->setDropIndicatorShown(true);
  // Queued so that numbering runs only after a drag has both inserted and removed the moved row.
  // It also fires for rows that AddDroppedFiles adds.
  connect(fileList_->model(), &QAbstractItemModel::rowsInserted, this, [this] { RenumberRows(); },
          Qt::QueuedConnection);

  hint_ = new QLabel(QStringLiteral("直接拖放文件即可"), this);
  hint_->setObjectName(QStringLiteral("标签2"));
  hint_->setGeometry(8, 184, 296, 24);

  // Stands where the hint is while a merge runs.
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("进度条1"));
  progressBar_->setGeometry(8, 184, 296, 24);
  // Progress comes as permille: a task reporting 250 fills a quarter of the bar.
  progressBar_->setRange(0, 1000);
  progressBar_->hide();

  // Beside the hint's text, in the free part of its line.
  kindChoice_ = new QComboBox(this);
  kindChoice_->setObjectName(QStringLiteral("组合框1"));
  kindChoice_->setGeometry(120, 184, 152, 24);
  kindChoice_->addItem(kByBytes);
  kindChoice_->addItem(kByContainer);
  // Kind() casts the current index straight to MergeKind, so the items must be added in the enum's
  // order.
  kindChoice_->setCurrentIndex(static_cast<int>(MergeKind::kBytes));

  sortButton_ = new QPushButton(kSortByNumber, this);
  sortButton_->setObjectName(QStringLiteral("按钮2"));
  sortButton_->setGeometry(276, 184, 80, 24);
  connect(sortButton_, &QPushButton::clicked, this, [this] { SortByPartNumber(); });

  mergeButton_ = new QPushButton(QStringLiteral("合并"), this);
  mergeButton_->setObjectName(QStringLiteral("按钮1"));
  mergeButton_->setGeometry(360, 184, 80, 24);
  // One button both starts and cancels, depending on whether a merge is running.
  connect(mergeButton_, &QPushButton::clicked, this, [this] {
    if (Merging()) {
      CancelMerge();
    } else {
      MergeFiles();
    }
  });

  pollTimer_ = new QTimer(this);
  pollTimer_->setInterval(kPollPeriodMs);
  connect(pollTimer_, &QTimer::timeout, this, [this] { PollMerge(); });
}

// Drops the byte task and then the join task in the body, before the other members and the child
// widgets are destroyed.
MergeWindow::~MergeWindow() {
  task_.reset();
  joinTask_.reset();
}

// list_ decides which dropped paths are kept and counts the shortcuts; only rows from firstNew on
// get items. Each new item's number is the item count right after it is created, so the third item
// shows 3.
void MergeWindow::AddDroppedFiles(const std::vector<Path>& dropped) {
  const int firstNew = list_.Count();
  const int shortcuts = list_.AddDropped(dropped);
  for (int row = firstNew; row < list_.Count(); ++row) {
    const Path& path = list_.Rows()[static_cast<std::size_t>(row)];
    auto* item = new QTreeWidgetItem(fileList_);
    // Rows are dragged between rows, never into one another.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    item->setText(0, QString::number(fileList_->topLevelItemCount()));
    item->setText(1, QFile::decodeName(PathBytes(path)));
    item->setData(1, kPathRole, PathBytes(path));
  }
  // One message covers every shortcut in the drop and comes after the rows are in.
  if (shortcuts > 0) OwnerMessageBox(kShortcutMessage, kErrorStyle, kShortcutTitle);
}

void MergeWindow::MergeFiles() {
  // Only one task runs at a time; a start while Merging() holds does nothing.
  if (Merging()) return;
  // The rows as they stand now, after any sorting or dragging.
  const std::vector<Path> rows = ListedPaths();
  // The output name comes from JoinedFilePath or MergedFilePath over the rows. mergedFile_ keeps
  // it for the success message shown when the task ends.
  if (Kind() == MergeKind::kByContainer) {
    mergedFile_ = JoinedFilePath(destination_.directory, rows);
    // The merge's fixed name: an earlier merged file is replaced, as a merge
    // of bytes replaces it.
    joinTask_ = std::make_unique<JoinTask>(rows, mergedFile_, joinPacketHook_, JoinOutputRule::kReplaceExisting);
  } else {
    mergedFile_ = MergedFilePath(destination_.directory, rows);
    task_ = std::make_unique<MergeTask>(rows, mergedFile_, disk_);
  }
  ShowMerging(true);
}

void MergeWindow::CancelMerge() {
  if (task_ != nullptr) task_->Cancel();
  if (joinTask_ != nullptr) joinTask_->Cancel();
}

MergeWindow::MergeKind MergeWindow::Kind() const { return static_cast<MergeKind>(kindChoice_->currentIndex()); }

void MergeWindow::SetKind(MergeKind kind) { kindChoice_->setCurrentIndex(static_cast<int>(kind)); }

// Takes every item out of the tree and adds them back in the order PartNumberOrder gives: order[k]
// is the former row of the item that lands on row k. It then rewrites the numbers.
void MergeWindow::SortByPartNumber() {
  const std::vector<Path> paths = ListedPaths();
  const std::vector<std::size_t> order = PartNumberOrder(paths);
  std::vector<QTreeWidgetItem*> items;
  while (fileList_->topLevelItemCount() > 0) items.push_back(fileList_->takeTopLevelItem(0));
  for (const std::size_t index : order) fileList_->addTopLevelItem(items[index]);
  RenumberRows();
}

// Numbers are 1-based, and only texts that differ are set.
void MergeWindow::RenumberRows() {
  for (int row = 0; row < fileList_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = fileList_->topLevelItem(row);
    const QString number = QString::number(row + 1);
    if (item->text(0) != number) item->setText(0, number);
  }
}

// Reads the tree rather than list_, so drags and sorting are reflected.
std::vector<Path> MergeWindow::ListedPaths() const {
  std::vector<Path> paths;
  for (int row = 0; row < RowCount(); ++row) paths.push_back(RowPath(row));
  return paths;
}

// Runs from PollMerge on each tick while a join is active. It updates the bar and waits for
// Finished before Wait collects the result. The task is dropped and the window set idle before any
// message shows.
void MergeWindow::PollJoin() {
  progressBar_->setValue(joinTask_->Permille());
  if (!joinTask_->Finished()) return;
  const JoinResult result = joinTask_->Wait();
  joinTask_.reset();
  ShowMerging(false);
  // A cancel shows nothing; every failure status gets the failure caption, with its text from
  // JoinFailureMessage.
  switch (result.status) {
    case JoinStatus::kJoined: ShowMessage(MergedMessageFor(destination_, mergedFile_)); break;
    case JoinStatus::kCancelled: break;
    case JoinStatus::kUnreadable:
    case JoinStatus::kRefused:
    case JoinStatus::kMismatch:
    case JoinStatus::kWriteFailed: ShowMessage(JoinFailureMessage(result), kErrorStyle, kFailureCaption); break;
  }
  // Emitted for every ending, cancellation included, after any message.
  emit joinEnded(result.status);
}

// A running join is polled first; with neither task present the tick does nothing.
void MergeWindow::PollMerge() {
  if (joinTask_ != nullptr) {
    PollJoin();
    return;
  }
  if (task_ == nullptr) return;
  progressBar_->setValue(task_->Permille());
  if (!task_->Finished()) return;
  const MergeResult result = task_->Wait();
  task_.reset();
  ShowMerging(false);
  // Same reporting as a join: silence on cancel, and MergeFailureMessage text for read or write
  // failures.
  switch (result.status) {
    case MergeStatus::kMerged: ShowMessage(MergedMessageFor(destination_, mergedFile_)); break;
    case MergeStatus::kCancelled: break;
    case MergeStatus::kReadFailed:
    case MergeStatus::kWriteFailed: ShowMessage(MergeFailureMessage(result), kErrorStyle, kFailureCaption); break;
  }
  emit mergeEnded(result.status);
}

// The bar goes back to 0 both on entering and on leaving. The timer runs only while merging, so
// PollMerge is not called when idle.
void MergeWindow::ShowMerging(bool merging) {
  hint_->setVisible(!merging);
  progressBar_->setValue(0);
  progressBar_->setVisible(merging);
  kindChoice_->setVisible(!merging);
  sortButton_->setVisible(!merging);
  mergeButton_->setText(merging ? QStringLiteral("取消") : QStringLiteral("合并"));
  if (merging) {
    pollTimer_->start();
  } else {
    pollTimer_->stop();
  }
}

// A row out of range gives an empty Path. The path comes from the stored bytes, not the shown
// text, so a name that does not decode stays intact.
Path MergeWindow::RowPath(int row) const {
  if (row < 0 || row >= fileList_->topLevelItemCount()) return Path();
  return fileList_->topLevelItem(row)->data(1, kPathRole).toByteArray().toStdString();
}

int MergeWindow::RowCount() const { return fileList_->topLevelItemCount(); }

// Only drags carrying at least one local path are accepted; other data gets no drop.
void MergeWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() != nullptr && !DroppedPaths(*event->mimeData()).empty()) event->acceptProposedAction();
}

// Reached only after dragEnterEvent has accepted the drag.
void MergeWindow::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MergeWindow::dropEvent(QDropEvent* event) {
  if (event->mimeData() == nullptr) return;
  std::vector<Path> dropped = DroppedPaths(*event->mimeData());
  if (dropped.empty()) return;
  event->acceptProposedAction();
  // The drag's source waits until the drop returns: a message box about a
  // shortcut must not hold it, so the files are taken up just after.
  QMetaObject::invokeMethod(this, [this, dropped = std::move(dropped)] { AddDroppedFiles(dropped); },
                            Qt::QueuedConnection);
}

// The tasks are gone before PollMerge can see them finish, so closing emits neither mergeEnded nor
// joinEnded.
void MergeWindow::closeEvent(QCloseEvent* event) {
  // Closing gives up a running merge; nothing of it stays behind.
  task_.reset();
  joinTask_.reset();
  ShowMerging(false);
  QWidget::closeEvent(event);
}

