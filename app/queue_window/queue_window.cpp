#include "app/queue_window/queue_window.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/queue_window/queue_cells.h"
#include "app/shell/qt_text.h"
#include "exports/joined_video.h"
#include "join/join_message.h"
#include "join/join_task.h"

namespace {

constexpr int kRefreshMs = 200;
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
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setWordWrap(true);
  joinBox_ = new QCheckBox(QStringLiteral("下载完成后合并"), this);
  joinBox_->setToolTip(QStringLiteral("全部文件下载完成后，按格式把它们合并成一个可播放的视频（原文件保留）"));
  connect(joinBox_, &QCheckBox::toggled, this, [this](bool on) {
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

  shown_ = queue_->Progress();
  joinBox_->setEnabled(shown_.items.size() > 1);
  for (std::size_t i = 0; i < shown_.items.size(); ++i) {
    auto* row = new QTreeWidgetItem(table_);
    auto* bar = new QProgressBar(table_);
    bar->setRange(0, 100);
    table_->setItemWidget(row, kProgressColumn, bar);
  }
  running_ = std::thread([this] { queue_->Run(); });
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &QueueWindow::Refresh);
  timer_->start(kRefreshMs);
  Refresh();
}

QueueWindow::~QueueWindow() {
  joinTask_.reset();
  queue_->Cancel();
  if (running_.joinable()) running_.join();
}

void QueueWindow::Refresh() {
  if (joinTask_ != nullptr) {
    PollJoin();
    return;
  }
  if (finished_) return;
  shown_ = queue_->Progress();
  joinBox_->setEnabled(shown_.items.size() > 1);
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
    if (running_.joinable()) running_.join();
    pauseButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    emit finished();
    if (joinBox_->isChecked()) {
      StartJoin();
    } else {
      joinBox_->setEnabled(!PartsToJoin(shown_).empty());
    }
  }
}

void QueueWindow::StartJoin() {
  joinBox_->setEnabled(false);
  const std::vector<Path> parts = PartsToJoin(shown_);
  if (parts.empty()) {
    if (shown_.items.size() > 1) summary_->setText(summary_->text() + QStringLiteral("　有文件未完成，未合并"));
    return;
  }
  joinTask_ = std::make_unique<JoinTask>(parts, JoinedVideoPath(title_, parts.front()));
  cancelButton_->setEnabled(true);
  timer_->start(kRefreshMs);
  PollJoin();
}

void QueueWindow::PollJoin() {
  if (!joinTask_->Finished()) {
    summary_->setText(QStringLiteral("正在合并…　%1%").arg(joinTask_->Permille() / 10));
    return;
  }
  const JoinResult result = joinTask_->Wait();
  joinTask_.reset();
  timer_->stop();
  cancelButton_->setEnabled(false);
  switch (result.status) {
    case JoinStatus::kJoined:
      summary_->setText(QStringLiteral("已合并为 ") + QFile::decodeName(QByteArray::fromStdString(result.file)));
      break;
    case JoinStatus::kCancelled: summary_->setText(QStringLiteral("合并已取消")); break;
    case JoinStatus::kUnreadable:
    case JoinStatus::kRefused:
    case JoinStatus::kMismatch:
    case JoinStatus::kWriteFailed: summary_->setText(FromGbk(JoinFailureMessage(result))); break;
  }
  joinOutcome_ = result;
  emit joinEnded();
}

void QueueWindow::TogglePause() {
  pauseWanted_ = !pauseWanted_;
  if (pauseWanted_) {
    queue_->Pause();
  } else {
    queue_->Resume();
  }
  pauseButton_->setText(pauseWanted_ ? QStringLiteral("继续") : QStringLiteral("暂停"));
  Refresh();
}

void QueueWindow::Cancel() {
  if (joinTask_ != nullptr) {
    joinTask_->Cancel();
    return;
  }
  queue_->Cancel();
  Refresh();
}
