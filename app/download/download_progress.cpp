/*
 * Follows one browser download in a window of its own, driven by the request's signals. Byte
 * counts update the bar and status line, and state changes end the window exactly once.
 * ShowProgress and OnFinished both return early once the request is gone or the end has been
 * handled, so late signals change nothing. The button cancels while the download runs and closes
 * the window afterwards.
 */
#include "app/download/download_progress.h"

#include <algorithm>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/qt_text.h"

namespace {

const QString kTitle = QStringLiteral("下载进度");
const QString kSavingTo = QStringLiteral("正在下载：");
const QString kReceived = QStringLiteral("已接收 ");
const QString kBytesOf = QStringLiteral(" 字节，共 ");
const QString kBytes = QStringLiteral(" 字节");
const QString kCancel = QStringLiteral("取消");
const QString kClose = QStringLiteral("关闭");
const QString kFailed = QStringLiteral("下载失败：");
const QString kCancelled = QStringLiteral("下载已取消。");

// True for the states a download does not leave by itself. An interrupted
// download counts as ended even when it could be resumed: nothing resumes it.
bool HasEnded(QWebEngineDownloadRequest::DownloadState state) {
  return state == QWebEngineDownloadRequest::DownloadCompleted ||
         state == QWebEngineDownloadRequest::DownloadCancelled ||
         state == QWebEngineDownloadRequest::DownloadInterrupted;
}

}  // namespace

DownloadProgress::DownloadProgress(QWebEngineDownloadRequest* request)
    : QWidget(nullptr), request_(request) {
  // Ownerless and deleted on close, the window vanishes as soon as it is closed, which is why
  // DownloadSaver holds it through a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);
  path_ = QDir(request->downloadDirectory()).filePath(request->downloadFileName());

  fileLabel_ = new QLabel(kSavingTo + QDir::toNativeSeparators(path_), this);
  fileLabel_->setTextFormat(Qt::PlainText);
  fileLabel_->setWordWrap(true);
  bar_ = new QProgressBar(this);
  statusLabel_ = new QLabel(this);
  statusLabel_->setTextFormat(Qt::PlainText);
  statusLabel_->setWordWrap(true);
  button_ = new QPushButton(kCancel, this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileLabel_);
  layout->addWidget(bar_);
  layout->addWidget(statusLabel_);
  layout->addLayout(buttons);
  resize(360, sizeHint().height());

  connect(button_, &QPushButton::clicked, this, &DownloadProgress::OnButton);
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadProgress::ShowProgress);
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadProgress::ShowProgress);
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, &DownloadProgress::OnFinished);
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &DownloadProgress::OnFinished);
  ShowProgress();
  if (HasEnded(request->state())) {
    // Ended before this window could watch it; tell once the caller has it.
    QMetaObject::invokeMethod(this, &DownloadProgress::OnFinished, Qt::QueuedConnection);
  }
}

DownloadProgress::~DownloadProgress() = default;

QString DownloadProgress::statusText() const { return statusLabel_->text(); }

void DownloadProgress::ShowProgress() {
  if (request_ == nullptr || ended_) return;
  const qint64 received = request_->receivedBytes();
  const qint64 total = request_->totalBytes();
  if (total > 0) {
    bar_->setRange(0, 1000);
    // The 0..1000 range keeps values inside int, and received is capped at total. For example, 250
    // of 1000 bytes gives 250, while 3000 of 2000 gives a full 1000.
    bar_->setValue(static_cast<int>(std::min<qint64>(received, total) * 1000 / total));
    statusLabel_->setText(kReceived + QString::number(received) + kBytesOf +
                          QString::number(total) + kBytes);
  } else {
    bar_->setRange(0, 0);  // size unknown: a busy bar
    statusLabel_->setText(kReceived + QString::number(received) + kBytes);
  }
}

void DownloadProgress::OnFinished() {
  // Both stateChanged and isFinishedChanged lead here, so ended_ ensures the end is handled once;
  // a call while the download still runs does nothing.
  if (request_ == nullptr || ended_ || !HasEnded(request_->state())) return;
  // This must run before ended_ is set, since ShowProgress ignores every call after that.
  ShowProgress();
  ended_ = true;
  const QWebEngineDownloadRequest::DownloadState state = request_->state();
  // State and reason are read before the cancel() below, so the window reports the interruption
  // rather than a cancellation.
  const QString reason = request_->interruptReasonString();
  // A resumable interruption keeps its partial file; drop it.
  if (state == QWebEngineDownloadRequest::DownloadInterrupted && !request_->isFinished()) request_->cancel();
  if (state == QWebEngineDownloadRequest::DownloadCompleted) {
    bar_->setRange(0, 1000);
    bar_->setValue(1000);
  } else if (state == QWebEngineDownloadRequest::DownloadCancelled) {
    statusLabel_->setText(kCancelled);
  } else {
    statusLabel_->setText(kFailed + reason);
  }
  button_->setText(kClose);
  emit ended(state);
  // cancelledHere_ separates a cancel from this window's button from a cancel made elsewhere; the
  // latter keeps the window open with its message.
  if (state == QWebEngineDownloadRequest::DownloadCompleted || cancelledHere_) close();
}

void DownloadProgress::OnButton() {
  if (ended_ || request_ == nullptr) {
    close();
    return;
  }
  // Set before cancel(), so OnFinished sees it even if the state change is signalled during the
  // call.
  cancelledHere_ = true;
  request_->cancel();
}
