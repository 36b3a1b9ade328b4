/*
 * Builds the desktop notice and the window title from a QueueProgress snapshot, as UTF-8 text.
 * NoticeOf counts items by state, picks the summary, and names each distinct folder once in
 * first-seen order. OverallPercent works by bytes when the queue's total is positive, and
 * otherwise averages the per-item percentages that CellsOf shows. QueueWindowTitle adds that
 * percentage only while the queue runs.
 */
#include "app/queue_window/queue_notice.h"

#include <algorithm>
#include <vector>

#include "app/queue_window/queue_cells.h"
#include "platform/paths.h"

namespace {

std::size_t CountOf(const QueueProgress& progress, ItemState state) {
  return static_cast<std::size_t>(std::count_if(progress.items.begin(), progress.items.end(),
                                                [&](const ItemProgress& item) { return item.state == state; }));
}

}  // namespace

std::optional<QueueNotice> NoticeOf(const QueueProgress& progress) {
  const std::size_t done = CountOf(progress, ItemState::kDone);
  const std::size_t failed = CountOf(progress, ItemState::kFailed);
  const std::size_t cancelled = CountOf(progress, ItemState::kCancelled);
  // An unfinished queue gives no notice, and neither does one with nothing done or failed. That
  // covers an empty queue and one whose items were all cancelled.
  if (!progress.finished || done + failed == 0) return std::nullopt;
  QueueNotice notice;
  if (failed > 0) {
    notice.summary = "下载结束，有失败";
  } else if (done == progress.items.size()) {
    notice.summary = "下载完成";
  } else {
    notice.summary = "下载结束";
  }
  notice.body = "完成 " + std::to_string(done) + " 个，失败 " + std::to_string(failed) + " 个，取消 " +
                std::to_string(cancelled) + " 个";
  std::vector<std::string> folders;
  for (const ItemProgress& item : progress.items) {
    std::string folder = DirectoryOf(item.path);
    // A folder of one character, the root "/", keeps its slash: "/a.mp4" gives "/".
    if (folder.size() > 1) folder.pop_back();  // "/a/b/" is named "/a/b"
    if (folder.empty()) continue;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  for (std::size_t i = 0; i < folders.size(); ++i) notice.body += (i == 0 ? "\n文件夹：" : "、") + folders[i];
  return notice;
}

int OverallPercent(const QueueProgress& progress) {
  if (progress.items.empty()) return 0;
  if (progress.total.total > 0) {
    // Integer division truncates: 420 of 1000 bytes gives 42. A total of 0 or below, meaning
    // unknown, falls through to the mean.
    return static_cast<int>(std::clamp<std::int64_t>(progress.total.bytes * 100 / progress.total.total, 0, 100));
  }
  int sum = 0;
  for (const ItemProgress& item : progress.items) sum += CellsOf(item, progress.paused).percent;
  // Also truncated: item percentages of 100 and 25 give 62.
  return sum / static_cast<int>(progress.items.size());
}

std::string QueueWindowTitle(const QueueProgress& progress) {
  std::string title = "下载队列";
  if (!progress.finished && !progress.items.empty()) title += " - " + std::to_string(OverallPercent(progress)) + "%";
  return title;
}
