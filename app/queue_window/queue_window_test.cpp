/*
 * Tests for the download queue's display. They cover the cell texts CellsOf gives for each item
 * state, FailureCauseText for every failure cause, and the one-line QueueSummary. They then run
 * real QueueWindows against a local FileServer, checking rows, title percentage,
 * pause/resume/cancel, notifier calls and the joining of downloaded video parts. Each window
 * starts its downloads as soon as it is built; no test makes a further call to begin. The tests
 * poll the window's state with WaitFor instead of sleeping.
 */
#include "app/queue_window/queue_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "app/queue_window/queue_cells.h"
#include "join/join_test_tools.h"
#include "queue/test_file_server.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"
#include "text/gbk_literal.h"

namespace {

// The first retry waits only 10 ms, so items that fail do not hold a test up.
QueueOptions QuickOptions() {
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  return options;
}

// Columns as these tests read them: 0 is the file name, 1 the size, 5 the state text.
std::string Cell(const QueueWindow& window, int row, int column) {
  return window.table()->topLevelItem(row)->text(column).toStdString();
}

// Column 2 holds no text but a progress bar set as the item's widget. The cast relies on that
// widget being a QProgressBar.
int Percent(const QueueWindow& window, int row) {
  QTreeWidget* table = window.table();
  return static_cast<QProgressBar*>(table->itemWidget(table->topLevelItem(row), 2))->value();
}

// Each row pairs one item state, with or without the paused flag, with the six cells expected for
// it.
TEST(CellsOf, ShowsEachState) {
  struct Row {
    const char* name;
    ItemProgress item;
    bool paused;
    QueueCells cells;
  };
  ItemProgress running;
  running.state = ItemState::kRunning;
  running.path = "/d/a - 01.mp4";
  // The figures are bytes done, total bytes, bytes per second and seconds left. So 1 MiB of 4 MiB
  // shows as 25 %, "1.0 MiB/s" and "0:03".
  running.figures = {1 << 20, 4 << 20, 1 << 20, 3};
  ItemProgress unknown = running;
  // A total of -1 is unknown: the size cell shows only the bytes done ("1000 B"), the percent is 0
  // and no time left is shown.
  unknown.figures = {1000, -1, 500, -1};
  ItemProgress failed = running;
  failed.state = ItemState::kFailed;
  failed.failure = {FailureCause::kHttpStatus, 404, {}};
  failed.figures = {0, -1, 0, -1};
  ItemProgress done = running;
  done.state = ItemState::kDone;
  // A done item with a total of 0 still shows 100 %, not a division by zero.
  done.figures = {0, 0, 0, 0};
  ItemProgress cancelled = running;
  cancelled.state = ItemState::kCancelled;
  ItemProgress stream = running;
  stream.stream = true;
  stream.piecesDone = 12;
  stream.piecesTotal = 300;
  ItemProgress muxing = stream;
  muxing.piecesDone = 300;
  muxing.muxing = true;
  ItemProgress refused = failed;
  refused.stream = true;
  // The detail string of a protected stream is put into the message text, as in the "stream
  // refused" row.
  refused.failure = TransferFailure{FailureCause::kStreamProtected, 0, "SAMPLE-AES"};
  ItemProgress live = refused;
  live.failure = TransferFailure{FailureCause::kStreamLive, 0, {}};
  // Across the rows, the name cell keeps only the file name ("/d/a - 01.mp4" becomes "a -
  // 01.mp4"). Paused and cancelled rows blank the speed and time left but keep size and percent.
  // Stream rows append the pieces done and total, and muxing replaces that with its own state.
  const std::vector<Row> rows = {
      {"running", running, false, {"a - 01.mp4", "1.0 MiB / 4.0 MiB", 25, "1.0 MiB/s", "0:03", "下载中"}},
      {"paused", running, true, {"a - 01.mp4", "1.0 MiB / 4.0 MiB", 25, "", "", "已暂停"}},
      {"size unknown", unknown, false, {"a - 01.mp4", "1000 B", 0, "500 B/s", "", "下载中"}},
      {"failed", failed, false, {"a - 01.mp4", "0 B", 0, "", "", "失败：HTTP 404"}},
      {"empty file done", done, false, {"a - 01.mp4", "0 B / 0 B", 100, "", "", "完成"}},
      {"cancelled", cancelled, false, {"a - 01.mp4", "1.0 MiB / 4.0 MiB", 25, "", "", "已取消"}},
      {"stream", stream, false, {"a - 01.mp4", "1.0 MiB / 4.0 MiB", 25, "1.0 MiB/s", "0:03", "下载中 12/300 段"}},
      {"stream muxing", muxing, false, {"a - 01.mp4", "1.0 MiB / 4.0 MiB", 25, "1.0 MiB/s", "0:03", "合成视频中"}},
      {"stream refused", refused, false,
       {"a - 01.mp4", "0 B", 0, "", "", "失败：该视频受 SAMPLE-AES 加密保护，无法下载"}},
      {"live stream", live, false,
       {"a - 01.mp4", "0 B", 0, "", "", "失败：这是正在直播的流，只能下载已经结束的视频"}},
  };
  for (const Row& row : rows) {
    // Names the row in any failure message, since every row runs the same checks.
    SCOPED_TRACE(row.name);
    const QueueCells cells = CellsOf(row.item, row.paused);
    EXPECT_EQ(cells.name, row.cells.name);
    EXPECT_EQ(cells.size, row.cells.size);
    EXPECT_EQ(cells.percent, row.cells.percent);
    EXPECT_EQ(cells.speed, row.cells.speed);
    EXPECT_EQ(cells.timeLeft, row.cells.timeLeft);
    EXPECT_EQ(cells.state, row.cells.state);
  }
}

// The number field means different things by cause: the status for kHttpStatus, the errno value
// for disk and file causes. With the same cause kDiskFull, ENOSPC and EDQUOT give different texts.
// kOther puts the client's reason in parentheses, kIncomplete turns its detail into 秒 figures, and
// kNone gives an empty string.
TEST(FailureCauseText, SaysEachCauseInChinese) {
  struct Row {
    const char* name;
    FailureCause cause;
    long number;  // the HTTP status or errno value
    const char* detail;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"an error status stays as the server gave it", FailureCause::kHttpStatus, 404, "", "HTTP 404"},
      {"refused", FailureCause::kConnectionRefused, 0, "", "连接被拒绝"},
      {"no connection", FailureCause::kCannotConnect, 0, "", "无法连接"},
      {"timed out", FailureCause::kTimedOut, 0, "", "连接超时"},
      {"unknown host", FailureCause::kHostNotFound, 0, "", "找不到主机"},
      {"reset", FailureCause::kConnectionReset, 0, "", "连接被重置"},
      {"closed early", FailureCause::kClosedEarly, 0, "", "连接提前关闭"},
      {"not fetchable", FailureCause::kNotFetchable, 0, "", "无法下载这个地址"},
      {"another scheme", FailureCause::kNotWebAddress, 0, "", "只下载 http 和 https 地址"},
      {"another range", FailureCause::kWrongRange, 0, "", "服务器发来的不是所请求的部分"},
      {"disk full", FailureCause::kDiskFull, ENOSPC, "", "磁盘空间不足"},
      {"over quota", FailureCause::kDiskFull, EDQUOT, "", "超出了磁盘配额"},
      {"another write error", FailureCause::kCannotWrite, EIO, "", "无法写入文件：读写磁盘时出错"},
      {"cannot name", FailureCause::kCannotName, EACCES, "", "无法命名文件：没有访问权限"},
      {"the client's own reason", FailureCause::kOther, 0, "SSL connect error", "下载出错（SSL connect error）"},
      {"a video shorter than its stream", FailureCause::kIncomplete, 0, "3.0 s / 30.0 s", "视频不完整（只有 3.0 秒，应有 30.0 秒）"},
      {"none", FailureCause::kNone, 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TransferFailure failure;
    failure.cause = row.cause;
    failure.number = row.number;
    failure.detail = row.detail;
    EXPECT_EQ(FailureCauseText(failure), row.text);
  }
  // WriteFailure maps ENOSPC to kDiskFull. CellsOf then prefixes the cause text with "失败：".
  EXPECT_EQ(WriteFailure(ENOSPC).cause, FailureCause::kDiskFull);
  ItemProgress failed;
  failed.state = ItemState::kFailed;
  failed.failure = WriteFailure(ENOSPC);
  EXPECT_EQ(CellsOf(failed, false).state, "失败：磁盘空间不足");
}

// The totals are 3 MiB done of 8 MiB at 1 MiB/s with 5 s left. Of the three items, the third keeps
// its default state and counts as neither done nor failed. Paused replaces speed and time left
// with 已暂停. Finished, checked here with paused still set, drops both. Parts are separated by an
// ideographic space.
TEST(QueueSummary, CountsFilesAndBytes) {
  QueueProgress progress;
  progress.items.resize(3);
  progress.items[0].state = ItemState::kDone;
  progress.items[1].state = ItemState::kFailed;
  progress.total = {3 << 20, 8 << 20, 1 << 20, 5};
  EXPECT_EQ(QueueSummary(progress), "共 3 个文件，完成 1 个，失败 1 个　3.0 MiB / 8.0 MiB　1.0 MiB/s　剩余 0:05");
  progress.paused = true;
  EXPECT_EQ(QueueSummary(progress), "共 3 个文件，完成 1 个，失败 1 个　3.0 MiB / 8.0 MiB　已暂停");
  progress.finished = true;
  EXPECT_EQ(QueueSummary(progress), "共 3 个文件，完成 1 个，失败 1 个　3.0 MiB / 8.0 MiB");
}

TEST(QueueWindow, ShowsEveryFileUntilTheQueueEnds) {
  FileServer server;
  ServedFile guarded{DistinctBytes(400000)};
  // The first item's header text carries the same Referer the served file is given.
  guarded.referer = "http://page/";
  ServedFile gone;
  gone.status = 404;
  const Path directory = FreshDirectory("queue-window");
  std::vector<DownloadItem> items = {
      {server.Add("/1.mp4", guarded), "Referer: http://page/\r\n", directory + "视频 - 01.mp4"},
      {server.Add("/2.mp4", gone), "", directory + "视频 - 02.mp4"},
      {server.Add("/3.mp4", {DistinctBytes(300000)}), "", directory + "视频 - 03.mp4"},
  };
  QueueWindow window(items, QuickOptions());
  window.show();
  ASSERT_EQ(window.table()->topLevelItemCount(), 3);
  // Read right after show, before any file finishes: the title starts with "下载队列 - " followed by a
  // percentage.
  EXPECT_EQ(window.windowTitle().toStdString().rfind("下载队列 - ", 0), 0u) << "with the percentage while it runs";
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_EQ(window.windowTitle().toStdString(), "下载队列");
  EXPECT_EQ(Cell(window, 0, 0), "视频 - 01.mp4");
  EXPECT_EQ(Cell(window, 0, 5), "完成");
  EXPECT_EQ(Cell(window, 1, 5), "失败：HTTP 404");
  EXPECT_EQ(Cell(window, 2, 5), "完成");
  // 300000 bytes / 1024 = 292.97, shown as "293.0 KiB" for both done and total.
  EXPECT_EQ(Cell(window, 2, 1), "293.0 KiB / 293.0 KiB");
  EXPECT_EQ(Percent(window, 0), 100);
  EXPECT_EQ(Percent(window, 1), 0);
  // After the end, the summary shows one byte figure: 400000 + 300000 = 700000 B, which is 683.6
  // KiB.
  EXPECT_EQ(window.summary()->text().toStdString(), "共 3 个文件，完成 2 个，失败 1 个　683.6 KiB");
  // Pausing is disabled once the queue has finished.
  EXPECT_FALSE(window.pauseButton()->isEnabled());
  EXPECT_TRUE(FileExists(directory + "视频 - 03.mp4"));
  // A picture of the window to look at, when asked for one.
  if (const char* picture = std::getenv("POLVANE_QUEUE_WINDOW_PICTURE")) window.grab().save(picture);
}

TEST(QueueWindow, PausesResumesAndCancels) {
  FileServer server;
  // A file that never arrives whole: what ends the download is the Cancel.
  ServedFile slow{DistinctBytes(1 << 20)};
  // The server stops sending after 64 KiB. With one range per item and an hour before a stall
  // counts, the transfer neither splits nor gives up, so only Cancel ends it.
  slow.holdAfter = 64 << 10;
  const Path directory = FreshDirectory("queue-window");
  QueueOptions options = QuickOptions();
  options.rangesPerItem = 1;
  options.stallSeconds = 3600;
  QueueWindow window({{server.Add("/a.mp4", slow), "", directory + "a.mp4"}}, options);
  // Waits for the first bytes, so the pause acts on a running transfer.
  ASSERT_TRUE(WaitFor([&] { return window.Shown().total.bytes > 0; }));
  window.pauseButton()->click();
  // The button label flips at the click, while Shown().paused becomes true only later, hence the
  // wait.
  EXPECT_EQ(window.pauseButton()->text().toStdString(), "继续");
  ASSERT_TRUE(WaitFor([&] { return window.Shown().paused; }));
  EXPECT_EQ(Cell(window, 0, 5), "已暂停");
  window.pauseButton()->click();
  EXPECT_EQ(window.pauseButton()->text().toStdString(), "暂停");
  ASSERT_TRUE(WaitFor([&] { return !window.Shown().paused; }));
  window.cancelButton()->click();
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_EQ(Cell(window, 0, 5), "已取消");
  // A cancelled item leaves no final file, but its .part file and the .part.ranges record stay on
  // disk.
  EXPECT_FALSE(FileExists(directory + "a.mp4"));
  EXPECT_TRUE(FileExists(directory + "a.mp4.part"));
  EXPECT_TRUE(FileExists(directory + "a.mp4.part.ranges"));
}

TEST(QueueWindow, ItsTitleShowsTheWholeQueuesPercentageWhileItRuns) {
  FileServer server;
  // A quarter arrives, then the file holds: the title stays at 25 %.
  ServedFile held{DistinctBytes(400000)};
  // 100000 of 400000 bytes arrive before the hold, which is the 25 % the title must show.
  held.holdAfter = 100000;
  const Path directory = FreshDirectory("queue-window");
  QueueOptions options = QuickOptions();
  options.rangesPerItem = 1;
  options.stallSeconds = 3600;
  QueueWindow window({{server.Add("/a.mp4", held), "", directory + "a.mp4"}}, options);
  std::vector<QueueNotice> notices;
  window.SetNotifier([&](const QueueNotice& notice) { notices.push_back(notice); });
  ASSERT_TRUE(WaitFor([&] { return window.windowTitle().toStdString() == "下载队列 - 25%"; }))
      << window.windowTitle().toStdString();
  window.cancelButton()->click();
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_EQ(window.windowTitle().toStdString(), "下载队列");
  // A queue ended by the user's Cancel does not call the notifier.
  EXPECT_TRUE(notices.empty()) << "the user cancelled it all";
}

TEST(QueueWindow, TellsTheNotifierEachTimeTheQueueEnds) {
  FileServer server;
  ServedFile gone;
  gone.status = 404;
  const Path directory = FreshDirectory("queue-window");
  QueueWindow window({{server.Add("/1.mp4", {DistinctBytes(100000)}), "", directory + "1.mp4"},
                      {server.Add("/2.mp4", gone), "", directory + "2.mp4"}},
                     QuickOptions());
  std::vector<QueueNotice> notices;
  window.SetNotifier([&](const QueueNotice& notice) { notices.push_back(notice); });
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // The directory ends with a separator, which the body's folder line leaves off: hence the substr
  // dropping the last character.
  const std::string body = "完成 1 个，失败 1 个，取消 0 个\n文件夹：" + directory.substr(0, directory.size() - 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].summary, "下载结束，有失败");
  EXPECT_EQ(notices[0].body, body);
  // A retry that fails again ends the queue again.
  ASSERT_TRUE(window.Retry(1));
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].summary, "下载结束，有失败");
  EXPECT_EQ(notices[1].body, body);
}

// Two short MPEG-TS parts made with ffmpeg, served by `server`, as queue
// items into `directory`; a third item that answers 404 when `withMissing`.
std::vector<DownloadItem> VideoParts(FileServer& server, const Path& directory, bool withMissing) {
  std::vector<DownloadItem> items;
  // Each name yields a made file ("made-1.ts") and a target named "视频 - 0" + name, for example "视频
  // - 01.ts".
  for (const char* name : {"1.ts", "2.ts"}) {
    const Path made = directory + "made-" + name;
    // If either part cannot be made, the whole list comes back empty.
    if (!MakePart(made, 1, "160x120", {"-c:v", "libx264", "-c:a", "aac"})) return {};
    const Bytes bytes = ReadWholeFile(made);
    items.push_back({server.Add(std::string("/") + name, {std::string(bytes.begin(), bytes.end())}), "",
                     directory + "视频 - 0" + name});
  }
  if (withMissing) {
    ServedFile gone;
    gone.status = 404;
    items.push_back({server.Add("/3.ts", gone), "", directory + "视频 - 03.ts"});
  }
  return items;
}

// The join box is enabled and ticked while the parts download. The join runs once both arrive,
// named after the video title given ("视频" becomes "视频.ts"). The parts stay on disk, and the box is
// disabled after the join.
TEST(QueueWindow, JoinsThePartsOnceAllArrivedWhenAskedTo) {
  FileServer server;
  const Path directory = FreshDirectory("queue-window");
  std::vector<DownloadItem> items = VideoParts(server, directory, false);
  ASSERT_EQ(items.size(), 2u);
  QueueWindow window(items, QuickOptions());
  window.SetVideoTitle(Gbk("视频"));
  ASSERT_TRUE(window.joinBox()->isEnabled());
  EXPECT_EQ(window.joinBox()->text().toStdString(), "下载完成后合并");
  window.joinBox()->setChecked(true);
  ASSERT_TRUE(WaitFor([&] { return window.JoinOutcome().has_value(); }));
  EXPECT_EQ(window.JoinOutcome()->status, JoinStatus::kJoined);
  EXPECT_EQ(window.JoinOutcome()->file, directory + "视频.ts");
  EXPECT_EQ(window.summary()->text().toStdString(), "已合并为 " + directory + "视频.ts");
  // ffmpeg decodes the joined file to a null output; exit code 0 means it read the whole file
  // without an error.
  EXPECT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", directory + "视频.ts", "-f", "null", "-"}).exitCode, 0);
  EXPECT_TRUE(FileExists(directory + "视频 - 01.ts")) << "the parts stay";
  EXPECT_FALSE(window.joinBox()->isEnabled());
}

// When the box is ticked only after the queue finished, the join still runs. With no title set,
// the file is named "合并后的视频.ts".
TEST(QueueWindow, TickedAfterTheDownloadsTheBoxStillJoins) {
  FileServer server;
  const Path directory = FreshDirectory("queue-window");
  QueueWindow window(VideoParts(server, directory, false), QuickOptions());
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_FALSE(window.JoinOutcome().has_value());
  ASSERT_TRUE(window.joinBox()->isEnabled());
  window.joinBox()->setChecked(true);
  ASSERT_TRUE(WaitFor([&] { return window.JoinOutcome().has_value(); }));
  EXPECT_EQ(window.JoinOutcome()->file, directory + "合并后的视频.ts") << "no title was given";
}

// The third part answers 404, so no join starts even though the box was ticked. The summary says
// why, and the box is disabled.
TEST(QueueWindow, NoJoinWhenAPartFailed) {
  FileServer server;
  const Path directory = FreshDirectory("queue-window");
  QueueWindow window(VideoParts(server, directory, true), QuickOptions());
  window.joinBox()->setChecked(true);
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_FALSE(window.Joining());
  EXPECT_FALSE(window.JoinOutcome().has_value());
  EXPECT_NE(window.summary()->text().toStdString().find("有文件未完成，未合并"), std::string::npos);
  EXPECT_FALSE(window.joinBox()->isEnabled());
}

}  // namespace
