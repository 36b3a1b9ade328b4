/*
 * Table tests for NoticeOf and QueueWindowTitle, built from hand-made progress snapshots.
 * NoticeItem and NoticeProgress fill only the fields those functions read: state, path and byte
 * figures. NoticeProgress sums the items into the queue total, marking it unknown when any size
 * is.
 */
#include "app/queue_window/queue_notice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A file of the queue in `state` at `path`, `bytes` of `total` arrived.
ItemProgress NoticeItem(ItemState state, const std::string& path, std::int64_t bytes = 0, std::int64_t total = -1) {
  ItemProgress item;
  item.state = state;
  item.path = path;
  item.figures.bytes = bytes;
  // The default total of -1 marks the file's size as unknown.
  item.figures.total = total;
  return item;
}

QueueProgress NoticeProgress(std::vector<ItemProgress> items, bool finished) {
  QueueProgress progress;
  progress.finished = finished;
  // Starts at 0 so known sizes add up. Once any item's total is -1, the sum stays -1 for every
  // later item.
  progress.total.total = 0;
  for (const ItemProgress& item : items) {
    progress.total.bytes += item.figures.bytes;
    progress.total.total = item.figures.total < 0 || progress.total.total < 0 ? -1
                                                                               : progress.total.total + item.figures.total;
  }
  progress.items = std::move(items);
  return progress;
}

TEST(NoticeOf, SaysHowTheQueueEnded) {
  struct Row {
    const char* name;
    QueueProgress progress;
    std::optional<QueueNotice> notice;
  };
  const ItemState done = ItemState::kDone;
  const ItemState failed = ItemState::kFailed;
  const ItemState cancelled = ItemState::kCancelled;
  // Each row exercises one summary case, the three counts, or the folder list. The folder cases
  // are de-duplication across /d, /e/f and /d again, and the root kept as "/".
  const std::vector<Row> rows = {
      {"all arrived",
       NoticeProgress({NoticeItem(done, "/d/下载/a - 01.mp4"), NoticeItem(done, "/d/下载/a - 02.mp4")}, true),
       QueueNotice{"下载完成", "完成 2 个，失败 0 个，取消 0 个\n文件夹：/d/下载"}},
      {"one failed",
       NoticeProgress({NoticeItem(done, "/d/a.mp4"), NoticeItem(failed, "/d/b.mp4"), NoticeItem(cancelled, "/d/c.mp4")},
                      true),
       QueueNotice{"下载结束，有失败", "完成 1 个，失败 1 个，取消 1 个\n文件夹：/d"}},
      {"only failures", NoticeProgress({NoticeItem(failed, "/d/a.mp4")}, true),
       QueueNotice{"下载结束，有失败", "完成 0 个，失败 1 个，取消 0 个\n文件夹：/d"}},
      {"some cancelled", NoticeProgress({NoticeItem(done, "/d/a.mp4"), NoticeItem(cancelled, "/d/b.mp4")}, true),
       QueueNotice{"下载结束", "完成 1 个，失败 0 个，取消 1 个\n文件夹：/d"}},
      {"two folders, each once",
       NoticeProgress({NoticeItem(done, "/d/a.mp4"), NoticeItem(done, "/e/f/b.mp4"), NoticeItem(done, "/d/c.mp4")},
                      true),
       QueueNotice{"下载完成", "完成 3 个，失败 0 个，取消 0 个\n文件夹：/d、/e/f"}},
      {"the root folder", NoticeProgress({NoticeItem(done, "/a.mp4")}, true),
       QueueNotice{"下载完成", "完成 1 个，失败 0 个，取消 0 个\n文件夹：/"}},
      {"all cancelled", NoticeProgress({NoticeItem(cancelled, "/d/a.mp4")}, true), std::nullopt},
      {"no files", NoticeProgress({}, true), std::nullopt},
      {"still running", NoticeProgress({NoticeItem(done, "/d/a.mp4"), NoticeItem(ItemState::kRunning, "/d/b.mp4")}, false),
       std::nullopt},
  };
  // SCOPED_TRACE names the row in any failure, since one loop checks all of them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<QueueNotice> notice = NoticeOf(row.progress);
    // Presence is asserted first, so a missing or unexpected notice stops that row before its text
    // is read.
    ASSERT_EQ(notice.has_value(), row.notice.has_value());
    if (!notice) continue;
    EXPECT_EQ(notice->summary, row.notice->summary);
    EXPECT_EQ(notice->body, row.notice->body);
  }
}

TEST(QueueWindowTitle, ShowsTheWholeQueuesPercentageWhileItRuns) {
  struct Row {
    const char* name;
    QueueProgress progress;
    std::string title;
  };
  const ItemState running = ItemState::kRunning;
  // By bytes, (300 + 120) * 100 / 1000 = 42. With a size unknown, the done item counts 100 and the
  // running one 100 * 100 / 400 = 25, so (100 + 25) / 2 = 62. Ended queues and an empty one get
  // the bare title.
  const std::vector<Row> rows = {
      {"by bytes",
       NoticeProgress({NoticeItem(ItemState::kDone, "/d/a", 300, 300), NoticeItem(running, "/d/b", 120, 700)}, false),
       "下载队列 - 42%"},
      {"nothing yet", NoticeProgress({NoticeItem(ItemState::kWaiting, "/d/a", 0, 1000)}, false), "下载队列 - 0%"},
      {"a size unknown: the files' mean",
       NoticeProgress({NoticeItem(ItemState::kDone, "/d/a", 500, -1), NoticeItem(running, "/d/b", 100, 400)}, false),
       "下载队列 - 62%"},
      {"ended", NoticeProgress({NoticeItem(ItemState::kDone, "/d/a", 300, 300)}, true), "下载队列"},
      {"ended with failures", NoticeProgress({NoticeItem(ItemState::kFailed, "/d/a", 10, 300)}, true), "下载队列"},
      {"no files", NoticeProgress({}, false), "下载队列"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QueueWindowTitle(row.progress), row.title);
  }
}

}  // namespace
