/*
 * Builds the download queue window and runs DownloadQueue::Run on its own thread. The GUI thread
 * then polls the queue's Progress every 200 ms and writes it into the table and the summary line.
 * The buttons call Pause, Resume or Cancel on the queue and refresh at once. When progress reports
 * the queue finished, polling stops, the thread is joined, both buttons are disabled and finished
 * is emitted once. The destructor cancels the queue and waits for its thread.
 */
#include "app/queue/queue_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/queue/queue_cells.h"

namespace {

constexpr int kRefreshMs = 200;
// This column holds a QProgressBar rather than text, so Refresh writes text to every other column.
constexpr int kProgressColumn = 2;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QueueWindow::QueueWindow(std::vector<DownloadItem> items, QueueOptions options, QueueDisk& disk, QWidget* parent)
    : QWidget(parent), queue_(std::make_unique<DownloadQueue>(std::move(items), options, disk)) {
  setWindowTitle(QStringLiteral("下载队列"));
  resize(760, 320);

  table_ = new QTreeWidget(this);
  table_->setObjectName(QStringLiteral("队列列表"));
  table_->setRootIsDecorated(false);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  QStringList headings;
  for (const std::string& heading : QueueHeadings()) headings << FromUtf8(heading);
  table_->setHeaderLabels(headings);
  table_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->header()->setStretchLastSection(false);
  table_->setColumnWidth(1, 150);
  table_->setColumnWidth(kProgressColumn, 120);

  summary_ = new QLabel(this);
  pauseButton_ = new QPushButton(QStringLiteral("暂停"), this);
  cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
  connect(pauseButton_, &QPushButton::clicked, this, &QueueWindow::TogglePause);
  connect(cancelButton_, &QPushButton::clicked, this, &QueueWindow::Cancel);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(pauseButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);

  // One row and one bar are made per item, here only; Refresh finds a row by the item's index, so
  // rows stay in item order.
  shown_ = queue_->Progress();
  for (std::size_t i = 0; i < shown_.items.size(); ++i) {
    auto* row = new QTreeWidgetItem(table_);
    auto* bar = new QProgressBar(table_);
    bar->setRange(0, 100);
    table_->setItemWidget(row, kProgressColumn, bar);
  }
  // The worker starts only after every widget and row exists, and the direct Refresh call below
  // shows the first state without waiting 200 ms.
  running_ = std::thread([this] { queue_->Run(); });
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &QueueWindow::Refresh);
  timer_->start(kRefreshMs);
  Refresh();
}

QueueWindow::~QueueWindow() {
  // Cancelling first lets Run return, so the join does not wait for the remaining downloads.
  queue_->Cancel();
  if (running_.joinable()) running_.join();
}

void QueueWindow::Refresh() {
  // Once the end has been handled, later timer or button calls do nothing, so the thread is not
  // joined twice and finished is not emitted twice.
  if (finished_) return;
  shown_ = queue_->Progress();
  for (std::size_t i = 0; i < shown_.items.size(); ++i) {
    QTreeWidgetItem* row = table_->topLevelItem(static_cast<int>(i));
    const QueueCells cells = CellsOf(shown_.items[i], shown_.paused);
    row->setText(0, FromUtf8(cells.name));
    row->setText(1, FromUtf8(cells.size));
    row->setText(3, FromUtf8(cells.speed));
    row->setText(4, FromUtf8(cells.timeLeft));
    row->setText(5, FromUtf8(cells.state));
    row->setToolTip(5, FromUtf8(cells.state));
    static_cast<QProgressBar*>(table_->itemWidget(row, kProgressColumn))->setValue(cells.percent);
  }
  summary_->setText(FromUtf8(QueueSummary(shown_)));
  if (shown_.finished) {
    finished_ = true;
    timer_->stop();
    // After this join the thread is no longer joinable, so the destructor's join is skipped.
    if (running_.joinable()) running_.join();
    pauseButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    emit finished();
  }
}

void QueueWindow::TogglePause() {
  // pauseWanted_ follows the button rather than the queue; the button's text names what the next
  // click does.
  pauseWanted_ = !pauseWanted_;
  if (pauseWanted_) {
    queue_->Pause();
  } else {
    queue_->Resume();
  }
  pauseButton_->setText(pauseWanted_ ? QStringLiteral("继续") : QStringLiteral("暂停"));
  // Refreshing here shows "已暂停" or the running state at once rather than on the next tick.
  Refresh();
}

void QueueWindow::Cancel() {
  queue_->Cancel();
  Refresh();
}
