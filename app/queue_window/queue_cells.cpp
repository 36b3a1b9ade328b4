/*
 * Turns queue progress into the window's text. It gives the column headings, the cells of one item
 * and the summary line for the whole queue. CellsOf fills an item's row and uses FailureCauseText
 * for failed items. QueueSummary counts item states and adds the queue's totals. A paused queue
 * blanks speed and time left and shows "已暂停" in place of running states.
 */
#include "app/queue_window/queue_cells.h"

#include <algorithm>

#include "platform/error_reason.h"
#include "platform/paths.h"
#include "queue/progress_text.h"
#include "text/code_page.h"

// These six headings are in column order; the window writes text to columns 0, 1, 3, 4 and 5 and
// puts a bar in column 2.
std::vector<std::string> QueueHeadings() { return {"文件名", "大小", "进度", "速度", "剩余时间", "状态"}; }

std::string FailureCauseText(const TransferFailure& failure) {
  switch (failure.cause) {
    case FailureCause::kNone: return std::string();
    case FailureCause::kHttpStatus: return "HTTP " + std::to_string(failure.number);
    case FailureCause::kConnectionRefused: return "连接被拒绝";
    case FailureCause::kCannotConnect: return "无法连接";
    case FailureCause::kTimedOut: return "连接超时";
    case FailureCause::kHostNotFound: return "找不到主机";
    case FailureCause::kConnectionReset: return "连接被重置";
    case FailureCause::kClosedEarly: return "连接提前关闭";
    case FailureCause::kNotFetchable: return "无法下载这个地址";
    case FailureCause::kNotWebAddress: return "只下载 http 和 https 地址";
    case FailureCause::kWrongRange: return "服务器发来的不是所请求的部分";
    // For the disk and naming causes, `number` is an error code; ErrorReason gives its text in
    // GBK, which is converted to UTF-8.
    case FailureCause::kDiskFull: return GbkToUtf8(ErrorReason(static_cast<int>(failure.number)));
    case FailureCause::kCannotWrite: return "无法写入文件：" + GbkToUtf8(ErrorReason(static_cast<int>(failure.number)));
    case FailureCause::kCannotName: return "无法命名文件：" + GbkToUtf8(ErrorReason(static_cast<int>(failure.number)));
    case FailureCause::kStreamProtected: return "该视频受 " + failure.detail + " 加密保护，无法下载";
    case FailureCause::kStreamLive: return "这是正在直播的流，只能下载已经结束的视频";
    case FailureCause::kNotAStream: return "无法读取流的播放列表（" + failure.detail + "）";
    case FailureCause::kStreamKey: return "无法取得流的密钥（" + failure.detail + "）";
    case FailureCause::kCannotDecrypt: return "流的分段无法用它的密钥解密";
    case FailureCause::kCannotMux: return "无法把流合成一个视频（" + failure.detail + "）";
    case FailureCause::kIncomplete: {
      // The detail has the form "made / planned", each part possibly ending in " s": "12.5 s / 60
      // s" gives "视频不完整（只有 12.5 秒，应有 60 秒）"; a detail without " / " gives just "视频不完整".
      const std::size_t slash = failure.detail.find(" / ");
      if (slash == std::string::npos) return "视频不完整";
      std::string made = failure.detail.substr(0, slash);
      std::string planned = failure.detail.substr(slash + 3);
      if (made.ends_with(" s")) made.resize(made.size() - 2);
      if (planned.ends_with(" s")) planned.resize(planned.size() - 2);
      return "视频不完整（只有 " + made + " 秒，应有 " + planned + " 秒）";
    }
    case FailureCause::kOther: return "下载出错（" + failure.detail + "）";
  }
  // Reached only for a cause value outside the listed ones.
  return failure.detail;
}

QueueCells CellsOf(const ItemProgress& item, bool paused) {
  QueueCells cells;
  cells.name = NameOf(item.path);
  const TransferFigures& figures = item.figures;
  cells.size = SizeText(static_cast<double>(figures.bytes));
  // A negative total means the size is unknown, so only the bytes received are shown.
  if (figures.total >= 0) cells.size += " / " + SizeText(static_cast<double>(figures.total));
  if (figures.total > 0) {
    // Integer percent: 512 of 2048 bytes gives 25, capped at 100 if more bytes arrive than
    // planned. With no positive total the bar stays at 0 unless the item is done.
    cells.percent = static_cast<int>(std::min<std::int64_t>(100, figures.bytes * 100 / figures.total));
  } else if (item.state == ItemState::kDone) {
    cells.percent = 100;
  }
  // Speed and time left are filled only while the item really moves, and stay empty when paused.
  const bool running = item.state == ItemState::kRunning && !paused;
  if (running) {
    cells.speed = SpeedText(figures.bytesPerSecond);
    if (figures.secondsLeft >= 0) cells.timeLeft = DurationText(figures.secondsLeft);
  }
  switch (item.state) {
    case ItemState::kWaiting: cells.state = paused ? "已暂停" : "等待"; break;
    // Precedence is paused, then muxing, then pieces, then plain; a stream with 3 of 10 pieces
    // shows "下载中 3/10 段".
    case ItemState::kRunning:
      if (paused) {
        cells.state = "已暂停";
      } else if (item.muxing) {
        cells.state = "合成视频中";
      } else if (item.piecesTotal > 0) {
        cells.state = "下载中 " + std::to_string(item.piecesDone) + "/" + std::to_string(item.piecesTotal) + " 段";
      } else {
        cells.state = "下载中";
      }
      break;
    case ItemState::kDone: cells.state = "完成"; break;
    case ItemState::kFailed: cells.state = "失败：" + FailureCauseText(item.failure); break;
    case ItemState::kCancelled: cells.state = "已取消"; break;
  }
  return cells;
}

std::string QueueSummary(const QueueProgress& progress) {
  // Counts the items in one state; each call walks the whole list.
  const auto count = [&](ItemState state) {
    return std::count_if(progress.items.begin(), progress.items.end(),
                         [&](const ItemProgress& item) { return item.state == state; });
  };
  std::string summary = "共 " + std::to_string(progress.items.size()) + " 个文件，完成 " +
                        std::to_string(count(ItemState::kDone)) + " 个";
  if (count(ItemState::kFailed) > 0) summary += "，失败 " + std::to_string(count(ItemState::kFailed)) + " 个";
  // A full-width space separates the parts of the summary line.
  summary += "　" + SizeText(static_cast<double>(progress.total.bytes));
  if (progress.total.total >= 0) summary += " / " + SizeText(static_cast<double>(progress.total.total));
  // Speed and time left appear only while the queue still runs.
  if (!progress.finished && !progress.paused) {
    summary += "　" + SpeedText(progress.total.bytesPerSecond);
    if (progress.total.secondsLeft >= 0) summary += "　剩余 " + DurationText(progress.total.secondsLeft);
  }
  // "已暂停" is left off once the queue has finished, even if it was paused.
  if (progress.paused && !progress.finished) summary += "　已暂停";
  return summary;
}
