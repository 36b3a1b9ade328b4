// The merge window's join by container and its sorting of the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <atomic>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "app/merge_window/merge_window.h"
#include "app/merge_window/test_merge_window.h"
#include "app/shell/owner_message_box.h"
#include "app/shell/qt_ui_services.h"
#include "join/join_test_tools.h"
#include "merge/test_gate.h"
#include "platform/ui_services.h"
#include "testing/test_folder.h"

namespace {

// Every message the window would show goes to messages_ with its text, caption and style, so tests
// check what it would tell. TearDown uninstalls the services again.
class MergeWindowJoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.SetMessageHook([this](const QString& message, const QString& caption, int style) {
      messages_.push_back({message, caption, style});
    });
    InstallUiServices(&services_);
  }
  void TearDown() override { InstallUiServices(nullptr); }

  // The window tells a merge's end only while this thread runs its event loop, so the loop blocks
  // for events between checks instead of spinning idly.
  static void WaitForMergeEnd(MergeWindow& window) {
    while (window.Merging()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  // Reads each row's path and checks on the way that column 0 holds its 1-based number, e.g. "3"
  // for row 2, so any lapse in renumbering fails here.
  static std::vector<std::string> Rows(const MergeWindow& window) {
    std::vector<std::string> rows;
    for (int row = 0; row < window.RowCount(); ++row) {
      EXPECT_EQ(window.fileList()->topLevelItem(row)->text(0), QString::number(row + 1));
      rows.push_back(window.RowPath(row));
    }
    return rows;
  }

  // Two FLV parts of one second each, made once for the suite.
  static void SetUpTestSuite() {
    // Made on the heap once for the whole suite, since encoding the parts takes time;
    // TearDownTestSuite deletes it. The two "视频" parts share size and codecs, so they join, while
    // "wide.flv" at 320x240 is the mismatch.
    parts_ = new TestFolder();
    const std::vector<std::string> codecs = {"-c:v", "libx264", "-c:a", "aac"};
    ASSERT_TRUE(MakePart(parts_->In("视频 - 1.flv"), 1, "160x120", codecs));
    ASSERT_TRUE(MakePart(parts_->In("视频 - 2.flv"), 1, "160x120", codecs));
    ASSERT_TRUE(MakePart(parts_->In("wide.flv"), 1, "320x240", codecs));
  }
  static void TearDownTestSuite() {
    delete parts_;
    parts_ = nullptr;
  }

  static TestFolder* parts_;
  QtUiServices services_;
  std::vector<Shown> messages_;
  // A fresh output folder per test, so run_.Names() lists only what this test's merge wrote.
  TestFolder run_;
};

TestFolder* MergeWindowJoinTest::parts_ = nullptr;

TEST_F(MergeWindowJoinTest, TheByteJoinIsTheDefaultChoice) {
  MergeWindow window(run_.path());
  window.show();
  QComboBox* choice = window.kindChoice();
  ASSERT_EQ(choice->count(), 2);
  EXPECT_EQ(choice->itemText(0), QStringLiteral("按字节合并"));
  EXPECT_EQ(choice->itemText(1), QStringLiteral("按格式合并（可播放）"));
  EXPECT_EQ(window.Kind(), MergeWindow::MergeKind::kBytes);
  EXPECT_EQ(window.sortButton()->text(), QStringLiteral("按序号排序"));
  EXPECT_TRUE(choice->isVisible());
  EXPECT_TRUE(window.sortButton()->isVisible());
  // Beside the hint's text, left of "合并", inside the window.
  EXPECT_GE(choice->geometry().left(), 112);
  // The sort button ends at or before the merge button's left edge, so the two never overlap.
  EXPECT_LE(window.sortButton()->geometry().right(), window.mergeButton()->geometry().left());
  // InternalMove lets the user reorder rows by dragging them within the list.
  EXPECT_EQ(window.fileList()->dragDropMode(), QAbstractItemView::InternalMove);
}

TEST_F(MergeWindowJoinTest, JoinsByContainerIntoOnePlayableFile) {
  MergeWindow window(run_.path());
  window.show();
  window.AddDroppedFiles({parts_->In("视频 - 1.flv"), parts_->In("视频 - 2.flv")});
  // Changing the combo box itself, rather than calling SetKind, shows that Kind reads the control.
  window.kindChoice()->setCurrentIndex(1);
  ASSERT_EQ(window.Kind(), MergeWindow::MergeKind::kByContainer);
  window.mergeButton()->click();
  // The join runs off the test thread: right after the click Merging is true, and both extra
  // controls stay hidden until the end.
  EXPECT_TRUE(window.Merging());
  EXPECT_FALSE(window.kindChoice()->isVisible());
  EXPECT_FALSE(window.sortButton()->isVisible());
  WaitForMergeEnd(window);
  // Only the joined file is written, named kMergedName with the parts' "flv" appended.
  EXPECT_EQ(run_.Names(), std::vector<std::string>{kMergedName + "flv"});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].message, QStringLiteral("已经合并视频到运行目录下，名称为【合并后的视频】"));
  EXPECT_TRUE(window.kindChoice()->isVisible());
  EXPECT_EQ(window.mergeButton()->text(), QStringLiteral("合并"));
  // ffmpeg decodes every packet to the null muxer and prints only errors, so exit code 0 with no
  // output shows the file plays, not merely exists.
  const ToolRun decode = RunTool({"ffmpeg", "-v", "error", "-i", run_.In(kMergedName + "flv"), "-f", "null", "-"});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.err, "");
}

TEST_F(MergeWindowJoinTest, AMismatchIsToldAndWritesNothing) {
  MergeWindow window(run_.path());
  window.AddDroppedFiles({parts_->In("视频 - 1.flv"), parts_->In("wide.flv")});
  window.SetKind(MergeWindow::MergeKind::kByContainer);
  window.MergeFiles();
  WaitForMergeEnd(window);
  // The mismatch is found before anything is written, so the run folder stays empty; the message
  // names the second file and both sizes.
  EXPECT_TRUE(run_.Names().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].message, "无法按格式合并“" + QString::fromStdString(parts_->In("wide.flv")) +
                                      "”：第 1 路流的画面大小不同（320x240，第一个文件是 160x120）");
  EXPECT_EQ(messages_[0].caption, QStringLiteral("合并失败"));
  EXPECT_EQ(messages_[0].style, kErrorStyle);
}

TEST_F(MergeWindowJoinTest, CancelledJoinLeavesNothingAndSaysNothing) {
  const Path earlier = run_.Put(kMergedName + "flv", "earlier");
  MergeWindow window(run_.path());
  window.show();
  Gate gate;
  std::atomic<bool> held{false};
  // The first packet written holds the join until the test lets it go.
  window.SetJoinPacketHook([&](std::int64_t) {
    if (!held.exchange(true)) gate.Wait();
  });
  window.AddDroppedFiles({parts_->In("视频 - 1.flv"), parts_->In("视频 - 2.flv")});
  window.SetKind(MergeWindow::MergeKind::kByContainer);
  window.mergeButton()->click();
  EXPECT_EQ(window.mergeButton()->text(), QStringLiteral("取消"));
  EXPECT_TRUE(window.progressBar()->isVisible());
  // Cancel is clicked only once the join is parked in its first packet, so it surely lands
  // mid-join, not before it starts or after it ends.
  gate.WaitUntilSomeoneWaits();
  window.mergeButton()->click();
  // Opened after the click, so the resumed join sees the cancel and leaves the earlier file as it
  // was.
  gate.Open();
  WaitForMergeEnd(window);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Content(earlier), "earlier");
  EXPECT_EQ(run_.Names(), std::vector<std::string>{kMergedName + "flv"});
  EXPECT_EQ(window.mergeButton()->text(), QStringLiteral("合并"));
  EXPECT_FALSE(window.progressBar()->isVisible());
}

TEST_F(MergeWindowJoinTest, SortButtonOrdersRowsByTheirLastNumber) {
  MergeWindow window(run_.path());
  window.show();
  // "intro.flv" has no number and goes last, and 10 sorting after 2 shows the numbers are compared
  // as numbers.
  window.AddDroppedFiles({"/v/视频 - 10.flv", "/v/intro.flv", "/v/视频 - 2.flv", "/v/视频 - 1.flv"});
  window.sortButton()->click();
  EXPECT_EQ(Rows(window),
            (std::vector<std::string>{"/v/视频 - 1.flv", "/v/视频 - 2.flv", "/v/视频 - 10.flv", "/v/intro.flv"}));
  EXPECT_EQ(window.fileList()->topLevelItem(2)->text(1), QStringLiteral("/v/视频 - 10.flv"));
}

TEST_F(MergeWindowJoinTest, MovedRowsAreRenumberedAndMergedInTheirNewOrder) {
  MergeWindow window(run_.path());
  window.show();
  window.AddDroppedFiles({run_.Put("a.ts", "a"), run_.Put("b.ts", "b"), run_.Put("c.ts", "c")});
  // What a drag of the last row to the top does to the list.
  QTreeWidget* list = window.fileList();
  // Rows take no drops onto themselves, so a drag can only reorder them, never nest one row under
  // another.
  EXPECT_FALSE(list->topLevelItem(0)->flags() & Qt::ItemIsDropEnabled);
  EXPECT_TRUE(list->topLevelItem(0)->flags() & Qt::ItemIsDragEnabled);
  // Moving row 2 to the top by hand leaves the list as such a drag would; processEvents lets any
  // queued reaction of the window run.
  list->insertTopLevelItem(0, list->takeTopLevelItem(2));
  QApplication::processEvents();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{run_.In("c.ts"), run_.In("a.ts"), run_.In("b.ts")}));
  window.MergeFiles();
  WaitForMergeEnd(window);
  // The merge reads the rows in their current order, so the bytes come out "c", "a", "b".
  EXPECT_EQ(Content(run_.In(kMergedName + "ts")), "cab");
}

TEST_F(MergeWindowJoinTest, FilesDroppedOnTheListStillReachTheWindow) {
  MergeWindow window(run_.path());
  window.show();
  // The events go to the list's viewport, where a real drop lands, and still end up as a row in
  // the window.
  QWidget* list = window.fileList()->viewport();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/v/a.flv"))});
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drop);
  QApplication::processEvents();
  EXPECT_EQ(Rows(window), std::vector<std::string>{"/v/a.flv"});
}

}  // namespace
