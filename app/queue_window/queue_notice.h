// What the desktop is told when the queue has ended, and the queue window's
// title with the whole queue's percentage, as UTF-8 text, without Qt.
#pragma once

#include <optional>
#include <string>

#include "queue/download_queue.h"

// A desktop notification: a one-line summary and a body.
struct QueueNotice {
  std::string summary;  // "下载完成", "下载结束，有失败" or "下载结束"
  std::string body;     // the counts, a line, then the folder(s) the files went to
};

// The notice for a queue that has ended: "下载完成" when every file arrived,
// "下载结束，有失败" when one failed, else "下载结束"; the body counts the
// finished, failed and cancelled files and names their folders (in the order
// the files came, each once). Nothing when the queue has not ended, holds
// no files, or every file was cancelled (the user stopped it and knows).
std::optional<QueueNotice> NoticeOf(const QueueProgress& progress);

// How far the whole queue is, 0 to 100: by bytes when every size is known,
// else the mean of the files' percentages.
int OverallPercent(const QueueProgress& progress);

// "下载队列", followed by " - 42%" while the queue has not ended.
std::string QueueWindowTitle(const QueueProgress& progress);
