/*
 * Tests MainWindow against a FakeService whose query prefix the window is built with and which
 * records the target of every request. The fixture installs Qt UI services whose message hook
 * records each shown message instead of opening a box. Most tests fill the address box, click
 * analyze or call AnalyzeAddress, then read the rows through RowCount, CellText and Rows, and run
 * menu items by their index in listMenu. Tests that write persistent settings put them back at the
 * end. One test points XDG_RUNTIME_DIR at a temporary folder to watch login cookie files appear
 * and vanish during a slow answer.
 */
#include "app/main_window/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "analysis/fake_service.h"
#include "app/shell/program_settings.h"
#include "testing/test_folder.h"
#include "analysis/link_note.h"
#include "analysis/test_answer_page.h"
#include "app/shell/qt_text.h"
#include "app/shell/qt_ui_services.h"
#include "text/gbk_literal.h"

namespace {

// One recorded call of the message hook; the hook's third argument is dropped.
struct ShownMessage {
  QString message;
  QString caption;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages are recorded rather than shown, so a test can count them and check their caption
    // without a blocking box.
    services_.SetMessageHook([this](const QString& message, const QString& caption, int) {
      messages_.push_back({message, caption});
    });
    // Installed before each window is built, since the window reaches these services through Ui().
    InstallUiServices(&services_);
  }
  // Uninstalled so that nothing run later reaches services_ after the fixture is destroyed.
  void TearDown() override { InstallUiServices(nullptr); }

  QtUiServices services_;
  std::vector<ShownMessage> messages_;
};

TEST_F(MainWindowTest, LaysOutItsControls) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Polvane,    Merrowin"));
  window.show();
  // The frame geometry is checked, not the inner geometry, and only after show, once the frame has
  // its final place.
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(50, 50));
  EXPECT_EQ(window.frameGeometry().size(), QSize(853, 240));

  const struct {
    QWidget* control;
    QRect geometry;
  } places[] = {
      {window.ripplePicture(), QRect(8, 8, 172, 193)},   {window.usageNote(), QRect(192, 8, 568, 16)},
      {window.forumLink(), QRect(755, 7, 72, 16)},       {window.addressBox(), QRect(192, 28, 408, 24)},
      {window.qualityLabel(), QRect(604, 28, 40, 24)},   {window.qualityBox(), QRect(646, 28, 66, 24)},
      {window.analyzeButton(), QRect(717, 28, 112, 24)}, {window.resultsList(), QRect(192, 56, 637, 144)},
      {window.busyPicture(), QRect(355, 95, 280, 16)},
  };
  // Each control's geometry is in window coordinates; on failure, the streamed object name says
  // which control was off.
  for (const auto& place : places) {
    EXPECT_EQ(place.control->geometry(), place.geometry) << place.control->objectName().toStdString();
  }
  EXPECT_EQ(window.analyzeButton()->text(), QStringLiteral("分析"));
  EXPECT_TRUE(window.usageNote()->text().startsWith(QStringLiteral("使用说明：右键即可复制下载地址")));
  EXPECT_TRUE(window.addressBox()->text().isEmpty());
  EXPECT_FALSE(window.busyPicture()->isVisible());
  // The pixmap is 174 pixels wide, two more than its label.
  EXPECT_EQ(window.ripplePicture()->pixmap().size(), QSize(174, 193));

  QTreeWidget* list = window.resultsList();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  ASSERT_EQ(list->columnCount(), 4);
  const QStringList headings = {QStringLiteral("ID"), QStringLiteral("文件名"), QStringLiteral("下载地址"),
                                QStringLiteral("内容")};
  const int widths[] = {30, 100, 500, 200};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(list->headerItem()->text(column), headings[column]);
    EXPECT_EQ(list->columnWidth(column), widths[column]);
  }
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(list->isSortingEnabled());

  // The trim timer is already running once the constructor returns.
  EXPECT_TRUE(window.trimTimer()->isActive());
  EXPECT_EQ(window.trimTimer()->interval(), 5);
  const QList<QAction*> items = window.listMenu()->actions();
  // Fifteen items in a fixed order; every test that triggers items by index depends on this order.
  ASSERT_EQ(items.size(), 15);
  EXPECT_EQ(items[0]->text(), QStringLiteral("复制下载地址"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("下载视频"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("合并视频"));
  EXPECT_EQ(items[3]->text(), QStringLiteral("全部下载"));
  EXPECT_EQ(items[4]->text(), QStringLiteral("下载选中"));
  EXPECT_EQ(items[5]->text(), QStringLiteral("复制全部地址"));
  EXPECT_EQ(items[6]->text(), QStringLiteral("导出列表…"));
  EXPECT_EQ(items[7]->text(), QStringLiteral("复制为 curl 命令"));
  EXPECT_EQ(items[8]->text(), QStringLiteral("复制为 ffmpeg 命令"));
  EXPECT_EQ(items[9]->text(), QStringLiteral("更新解析器"));
  EXPECT_EQ(items[10]->text(), QStringLiteral("监视剪贴板"));
  EXPECT_TRUE(items[10]->isCheckable());
  EXPECT_EQ(items[11]->text(), QStringLiteral("登录网站…"));
  EXPECT_EQ(items[12]->menu(), window.clearLoginMenu());
  EXPECT_EQ(items[12]->text(), QStringLiteral("清除登录信息"));
  EXPECT_EQ(items[13]->menu(), window.loginSourceMenu());
  EXPECT_EQ(items[13]->text(), QStringLiteral("登录信息来自"));
  QStringList sources;
  for (QAction* source : window.loginSourceMenu()->actions()) {
    EXPECT_TRUE(source->isCheckable());
    // A checked item gets a " *" mark, so the expected list also shows that the default source is
    // the only checked one.
    sources << source->text() + (source->isChecked() ? QStringLiteral(" *") : QString());
  }
  EXPECT_EQ(sources, QStringList({QStringLiteral("Polvane 浏览器 *"), QStringLiteral("Firefox"), QStringLiteral("Chrome"),
                                  QStringLiteral("Chromium"), QStringLiteral("Edge"), QStringLiteral("不使用")}));
  EXPECT_EQ(items[14]->text(), QStringLiteral("设置…"));
  int settingsOpened = 0;
  window.SetSettingsCommand([&] { ++settingsOpened; });
  // Triggering the action runs its handler without opening the menu.
  items[14]->trigger();
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(window.listMenu()->title(), QStringLiteral("右键菜单"));
}

TEST_F(MainWindowTest, EmptyAddressOnlyShowsAMessage) {
  MainWindow window;
  window.setWindowTitle(QStringLiteral("before"));
  // With an empty box, AnalyzeAddress stops before the busy picture or the title is touched.
  window.AnalyzeAddress();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].message, QStringLiteral("请输入地址哦"));
  // The caption comes from the installed services, not from the window.
  EXPECT_EQ(messages_[0].caption, QStringLiteral("信息："));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("before"));
  EXPECT_FALSE(window.busyPicture()->isVisible());
}

TEST_F(MainWindowTest, AnalysisFillsTheListAndCaption) {
  FakeService service;
  // The middle link draws no row and no message, so three links give two rows, numbered 1 and 2.
  service.SetPage(PlainAnswerPage(Gbk("视频标题 "), {"http://a/1.flv", "http://flvcd/x", "http://a/2.flv"}));
  MainWindow window(service.queryPrefix());
  window.show();
  window.addressBox()->setText(QStringLiteral("http://v/页"));
  // click() runs AnalyzeAddress before returning, so the rows are there right after it.
  window.analyzeButton()->click();
  ASSERT_EQ(window.RowCount(), 2);
  EXPECT_EQ(window.CellText(0, 0), "1");
  EXPECT_EQ(window.CellText(1, 0), "2");
  EXPECT_EQ(window.CellText(1, 1), Gbk("视频标题 "));
  EXPECT_EQ(window.CellText(1, 2), "http://a/2.flv");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("视频标题 "));
  EXPECT_FALSE(window.busyPicture()->isVisible());
  ASSERT_EQ(service.targets().size(), 1u);
  // The request target holds the percent-encoded GBK bytes of the typed address, with empty flag
  // and format values for the default quality.
  EXPECT_EQ(service.targets()[0], "/parse.php?flag=&format=&kw=%68%74%74%70%3A%2F%2F%76%2F%D2%B3");
  EXPECT_TRUE(messages_.empty());

  // A second analysis replaces the rows, numbering from 1 again.
  service.SetPage(PlainAnswerPage("t", {"http://b/1"}));
  window.analyzeButton()->click();
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(window.CellText(0, 2), "http://b/1");
}

// What a row holds shows in the fourth column and over the whole row; a row
// the service says nothing of shows nothing there.
TEST_F(MainWindowTest, ShowsWhatEachRowHolds) {
  FakeService service;
  std::string page = PlainAnswerPage("t", {"http://a/v.mp4", "http://a/plain.mp4"});
  const std::string firstEnd = "http://a/v.mp4" + std::string(kAnswerLinkEnd);
  // The note attribute goes right after the first link's end marker, which attaches it to that row
  // only.
  page.insert(page.find(firstEnd) + firstEnd.size(), NoteAttribute(Gbk("仅画面，1080p，12.5 MB")));
  service.SetPage(page);
  MainWindow window(service.queryPrefix());
  window.show();
  window.addressBox()->setText(QStringLiteral("http://v/1"));
  window.analyzeButton()->click();
  ASSERT_EQ(window.RowCount(), 2);
  QTreeWidgetItem* noted = window.resultsList()->topLevelItem(0);
  EXPECT_EQ(noted->text(3), QStringLiteral("仅画面，1080p，12.5 MB"));
  // The note is the tooltip of all four columns of its row.
  for (int column = 0; column < 4; ++column) EXPECT_EQ(noted->toolTip(column), noted->text(3));
  EXPECT_EQ(window.CellText(0, 2), "http://a/v.mp4");
  QTreeWidgetItem* plain = window.resultsList()->topLevelItem(1);
  EXPECT_TRUE(plain->text(3).isEmpty());
  EXPECT_TRUE(plain->toolTip(0).isEmpty());
}

TEST_F(MainWindowTest, LeavesOutLinksOfOtherSchemesAndSaysSo) {
  FakeService service;
  // Two links have other schemes and are refused, yet the kept rows are numbered with no gap, as
  // row 2 shows.
  service.SetPage(PlainAnswerPage("t", {"http://a/1.mp4", "gopher://127.0.0.1:6379/_x", "file:///etc/hostname",
                                        "https://a/2.mp4"}));
  MainWindow window(service.queryPrefix());
  window.show();
  window.addressBox()->setText(QStringLiteral("http://v/1"));
  window.analyzeButton()->click();
  ASSERT_EQ(window.RowCount(), 2);
  EXPECT_EQ(window.CellText(0, 2), "http://a/1.mp4");
  EXPECT_EQ(window.CellText(1, 0), "2");
  EXPECT_EQ(window.CellText(1, 2), "https://a/2.mp4");
  ASSERT_EQ(messages_.size(), 1u);
  // On failure, the streamed message shows the whole text.
  EXPECT_TRUE(messages_[0].message.contains(QStringLiteral("2 个链接不是 http 或 https 地址"))) << messages_[0].message.toStdString();
  EXPECT_TRUE(messages_[0].message.contains(QStringLiteral("gopher://127.0.0.1:6379/_x")));
  EXPECT_TRUE(messages_[0].message.contains(QStringLiteral("file:///etc/hostname")));
}

TEST_F(MainWindowTest, NewestAnalysisWins) {
  FakeService service;
  service.SetPage(PlainAnswerPage("old", {"http://old/1", "http://old/2"}));
  service.SetDelay("%73%6C%6F%77", 700);  // the address "slow"
  MainWindow window(service.queryPrefix());
  window.show();
  window.addressBox()->setText(QStringLiteral("slow"));
  // Fires while the first AnalyzeAddress waits 700 ms for its delayed answer, so a second analysis
  // starts inside the first.
  QTimer::singleShot(150, &window, [&] {
    service.SetPage(PlainAnswerPage("new", {"http://new/1"}));
    window.addressBox()->setText(QStringLiteral("fast"));
    window.AnalyzeAddress();
  });
  // Returns only after both analyses have finished; the slow answer comes last and is dropped
  // because its generation is stale.
  window.AnalyzeAddress();
  ASSERT_EQ(window.RowCount(), 1);
  EXPECT_EQ(window.CellText(0, 2), "http://new/1");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("new"));
  EXPECT_FALSE(window.busyPicture()->isVisible());
  // Both requests were sent; only what is shown belongs to the newer one.
  EXPECT_EQ(service.targets().size(), 2u);
}

TEST_F(MainWindowTest, ClosingWhileAnAnalysisWaitsEndsItAtOnce) {
  FakeService service;
  service.SetPage(PlainAnswerPage("late", {"http://late/1"}));
  // A silent service never answers, so only the close can end the wait.
  service.SetSilent(true);
  MainWindow window(service.queryPrefix());
  window.show();
  window.setWindowTitle(QStringLiteral("before"));
  window.addressBox()->setText(QStringLiteral("v"));
  // As in the program: the click inside the event loop, the close inside the
  // analysis's wait. (The close alone ends the loop; the application's own
  // quit on the last window would reach the next test's loops.)
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The click at 0 ms puts the analysis inside exec's loop, and the close at 200 ms lands in its
  // wait.
  QTimer::singleShot(0, &window, [&] { window.analyzeButton()->click(); });
  QTimer::singleShot(200, &window, [&] { window.close(); });
  QElapsedTimer waited;
  waited.start();
  // exec returns the 0 that closeEvent exits with.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  // Not the 60 s of the time limit: the close ends the wait and the loop,
  // and nothing more is shown.
  EXPECT_LT(waited.elapsed(), 5000);
  QGuiApplication::setQuitOnLastWindowClosed(true);
  // EndWaits leaves the services marked as ending, which makes AnalyzeAddress return before it
  // shows anything.
  EXPECT_TRUE(services_.Ending());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("before"));
  EXPECT_EQ(window.RowCount(), 0);
}

TEST_F(MainWindowTest, CopyAddressTakesTheSelectedRow) {
  FakeService service;
  service.SetPage(PlainAnswerPage("t", {"http://a/1", "http://a/2"}));
  MainWindow window(service.queryPrefix());
  window.addressBox()->setText(QStringLiteral("x"));
  window.AnalyzeAddress();
  ASSERT_EQ(window.RowCount(), 2);

  // The stale text shows that CopyAddress with no selection writes an empty text rather than
  // leaving the clipboard alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
  window.CopyAddress();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

  // In single-selection mode, setCurrentItem also selects the row.
  window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(1));
  EXPECT_EQ(window.SelectedRow(), 1);
  window.CopyAddress();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://a/2"));
}

TEST_F(MainWindowTest, DownloadAndExportItemsGetTheRowsWithTheirHeaders) {
  FakeService service;
  // The first link's header line ends in a bare \n, and the second link holds an apostrophe for
  // the quoting of the command texts.
  service.SetPage(AnswerPage("t", {{"http://a/1.mp4", "Referer: http://a/\n"}, {"http://a/it's", ""}}));
  MainWindow window(service.queryPrefix());
  std::vector<std::vector<AddressRow>> queued;
  std::vector<std::vector<AddressRow>> exported;
  window.SetQueueCommand([&](const std::vector<AddressRow>& rows) { queued.push_back(rows); });
  window.SetExportCommand([&](const std::vector<AddressRow>& rows) { exported.push_back(rows); });
  window.addressBox()->setText(QStringLiteral("x"));
  window.AnalyzeAddress();
  ASSERT_EQ(window.Rows().size(), 2u);
  // The stored row's header line ends in CRLF.
  EXPECT_EQ(window.Rows()[0].headers, "Referer: http://a/\r\n");
  const QList<QAction*> items = window.listMenu()->actions();

  items[3]->trigger();  // 全部下载
  items[4]->trigger();  // 下载选中, nothing selected
  window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(0));
  items[4]->trigger();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].size(), 2u);
  // The empty selection still called the queue command, with no rows.
  EXPECT_TRUE(queued[1].empty());
  ASSERT_EQ(queued[2].size(), 1u);
  EXPECT_EQ(queued[2][0].address, "http://a/1.mp4");

  items[5]->trigger();  // 复制全部地址
  // Every address is followed by a newline, the last one too.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://a/1.mp4\nhttp://a/it's\n"));
  items[6]->trigger();  // 导出列表…
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0].size(), 2u);
  items[7]->trigger();  // 复制为 curl 命令
  // The header, output name and URL are quoted; the output name is made from the page title and
  // the row number padded to two digits.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("curl -fL --globoff --proto =http,https --proto-redir =http,https -H 'Referer: http://a/' -o 't - 01.mp4' --url 'http://a/1.mp4'"));
  items[8]->trigger();  // 复制为 ffmpeg 命令
  // ffmpeg gets the header with its CRLF escaped inside $'…', and the same output name.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -headers $'Referer: http://a/\\r\\n' "
                           "-i 'http://a/1.mp4' -c copy 't - 01.mp4'"));
  int updates = 0;
  // Triggered while the command is unset, so it does nothing and is not counted.
  items[9]->trigger();  // 更新解析器, before the program sets it
  window.SetUpdateExtractorCommand([&updates] { ++updates; });
  items[9]->trigger();
  EXPECT_EQ(updates, 1);
}

TEST_F(MainWindowTest, AsksForTheChosenQualityAndRemembersIt) {
  FakeService service;
  // The two HLS rows differ only in their track role; the flv row has no stream fields.
  service.SetPage(AnswerPage("t", {{"http://a/v.m3u8", "", {StreamKind::kHls, "", TrackRole::kVideo, "1"}},
                                   {"http://a/a.m3u8", "", {StreamKind::kHls, "", TrackRole::kAudio, "1"}},
                                   {"http://a/f.flv", ""}}));
  std::vector<std::vector<AddressRow>> queued;
  {
    MainWindow window(service.queryPrefix());
    // Assumes no quality setting is left from an earlier run; this test resets it at its end.
    EXPECT_EQ(window.Quality(), StreamQuality::kBest);
    ASSERT_EQ(window.qualityBox()->count(), 5);
    EXPECT_EQ(window.qualityBox()->itemText(0), QStringLiteral("最佳"));
    EXPECT_EQ(window.qualityBox()->itemText(4), QStringLiteral("仅音频"));
    window.SetQueueCommand([&](const std::vector<AddressRow>& rows) { queued.push_back(rows); });
    window.addressBox()->setText(QStringLiteral("x"));
    window.AnalyzeAddress();
    window.qualityBox()->setCurrentIndex(3);
    // setCurrentIndex alone does not fire activated, so the test emits it to store the choice as a
    // user's pick would.
    emit window.qualityBox()->activated(3);
    window.AnalyzeAddress();
    ASSERT_EQ(window.Rows().size(), 3u);
    EXPECT_EQ(window.Rows()[1].stream.role, TrackRole::kAudio);
    window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(1));
    window.listMenu()->actions()[4]->trigger();  // 下载选中: the whole video
  }
  const std::vector<std::string> targets = service.targets();
  ASSERT_EQ(targets.size(), 2u);
  // Only the prefixes are compared: the first request has an empty format, and the second has
  // format=480 after index 3 was chosen.
  EXPECT_EQ(targets[0].substr(0, 29), "/parse.php?flag=&format=&kw=%");
  EXPECT_EQ(targets[1].substr(0, 32), "/parse.php?flag=&format=480&kw=%");
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].size(), 2u);
  EXPECT_EQ(queued[0][0].address, "http://a/v.m3u8");
  EXPECT_EQ(queued[0][1].address, "http://a/a.m3u8");
  // A fresh window reads the stored quality in its constructor.
  MainWindow next;
  EXPECT_EQ(next.Quality(), StreamQuality::k480) << "kept for the next start";
  next.SetQuality(StreamQuality::kBest);
  // Set back to the best quality and stored by emitting activated, so later tests start from the
  // default.
  emit next.qualityBox()->activated(0);
}

TEST_F(MainWindowTest, DownloadVideoOnAStreamHandsTheWholeVideoToTheQueue) {
  FakeService service;
  service.SetPage(AnswerPage("t", {{"http://a/v.m3u8", "", {StreamKind::kHls, "", TrackRole::kVideo, "1"}},
                                   {"http://a/a.m3u8", "", {StreamKind::kHls, "", TrackRole::kAudio, "1"}},
                                   {"http://a/f.flv", ""},
                                   {"http://a/members.mp4", "Referer: http://a/\ncookie: session=member\n"}}));
  MainWindow window(service.queryPrefix());
  int browserOpenings = 0;
  std::vector<std::vector<AddressRow>> queued;
  window.SetDownloadCommand([&] { ++browserOpenings; });
  window.SetQueueCommand([&](const std::vector<AddressRow>& rows) { queued.push_back(rows); });
  window.addressBox()->setText(QStringLiteral("x"));
  window.AnalyzeAddress();
  ASSERT_EQ(window.Rows().size(), 4u);
  QAction* downloadVideo = window.listMenu()->actions()[1];
  ASSERT_EQ(downloadVideo->text(), QStringLiteral("下载视频"));

  window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(0));
  downloadVideo->trigger();
  EXPECT_EQ(browserOpenings, 0) << "the browser would only save the playlist";
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].size(), 2u) << "the picture with its sound";
  EXPECT_EQ(queued[0][1].address, "http://a/a.m3u8");

  window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(2));
  downloadVideo->trigger();
  // A row with no stream fields and no cookie goes to the download command, not the queue.
  EXPECT_EQ(browserOpenings, 1) << "a plain file still opens in the browser window";
  EXPECT_EQ(queued.size(), 1u);

  // A file that needs cookies of its own: the queue keeps them to its host.
  window.resultsList()->setCurrentItem(window.resultsList()->topLevelItem(3));
  downloadVideo->trigger();
  EXPECT_EQ(browserOpenings, 1);
  ASSERT_EQ(queued.size(), 2u);
  ASSERT_EQ(queued[1].size(), 1u);
  EXPECT_EQ(queued[1][0].address, "http://a/members.mp4");
}

TEST_F(MainWindowTest, MenuOpensBesideThePointerAndRunsTheChosenCommand) {
  MainWindow window;
  window.show();
  int merges = 0;
  window.SetMergeCommand([&] { ++merges; });
  const QPoint pointer = window.resultsList()->viewport()->mapToGlobal(QPoint(40, 60));
  QPoint openedAt;
  // The menu's exec blocks, so the timer acts from inside it: it records where the menu opened,
  // triggers the merge item and closes the menu.
  QTimer::singleShot(50, &window, [&] {
    openedAt = window.listMenu()->pos();
    window.listMenu()->actions()[2]->trigger();
    window.listMenu()->close();
  });
  window.ShowListMenu(pointer);
  EXPECT_EQ(openedAt, pointer + QPoint(3, 3));
  EXPECT_EQ(merges, 1);
}

TEST_F(MainWindowTest, SelectedAddressIsColumnTwoOfTheSelectedRow) {
  MainWindow window;
  QTreeWidget* list = window.resultsList();
  for (int row = 0; row < 4; ++row) {
    const QString n = QString::number(row + 1);
    // Items are added straight to the list with no analysis, so rows_ stays empty while
    // SelectedAddress still reads the cells.
    list->addTopLevelItem(new QTreeWidgetItem({n, QStringLiteral("标题") + n, QStringLiteral("http://v/") + n}));
  }
  EXPECT_EQ(window.SelectedAddress(), "");  // no row selected
  const struct {
    int row;
    std::string address;
  } cases[] = {{2, "http://v/3"}, {0, "http://v/1"}, {3, "http://v/4"}};
  for (const auto& one : cases) {
    // setSelected alone is enough, since SelectedRow reads the selected items.
    list->topLevelItem(one.row)->setSelected(true);
    EXPECT_EQ(window.SelectedAddress(), one.address) << "row " << one.row;
    list->clearSelection();
  }
  // A non-ASCII address checks that the cell text comes back converted to GBK.
  list->topLevelItem(1)->setText(2, QStringLiteral("http://v/中文"));
  list->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(window.SelectedAddress(), "http://v/\xD6\xD0\xCE\xC4");  // GBK "中文"
}

// The cookie files in `folder`: each one's mode and content.
struct SeenFile {
  mode_t mode;
  std::string content;
};
// Lists only the entries whose names start with "login-", with each one's permission bits and
// content; a missing folder gives an empty list.
std::vector<SeenFile> CookieFilesIn(const std::string& folder) {
  std::vector<SeenFile> seen;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return seen;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    // rfind starting at position 0 is a prefix test.
    if (name.rfind("login-", 0) != 0) continue;
    struct stat status {};
    ::stat((folder + "/" + name).c_str(), &status);
    // Only the low nine permission bits are kept, so the file's mode compares directly with 0600.
    seen.push_back({status.st_mode & 0777, Content(folder + "/" + name)});
  }
  ::closedir(directory);
  return seen;
}

TEST_F(MainWindowTest, AnAnalysisCarriesTheChosenLoginOnlyWhileItAsks) {
  TestFolder runtime("runtime");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string folder = runtime.In("polvane");
  // One cookie belongs to a domain of the test addresses and one to another site; only the first
  // may reach a file.
  const std::vector<BrowserCookie> browser = {
      {".example.co.uk", "/", true, true, 0, "session", "member-token"},
      {"other.co.uk", "/", false, false, 0, "session", "stranger-token"},
  };
  struct Row {
    const char* name;
    const char* source;
    const char* address;
    bool browserUsed;  // the browser has a profile to read
    bool reads;        // the browser's cookies are read for the analysis
    bool file;         // a cookie file lies there while the analysis asks
  };
  const Row rows[] = {
      {"the own browser, a site it has a login for", "polvane", "https://www.example.co.uk/v/1", true, true, true},
      {"the own browser, a site it has none for", "polvane", "https://video.third.co.uk/v/1", true, true, false},
      {"the own browser, never used", "polvane", "https://www.example.co.uk/v/1", false, true, false},
      {"another browser", "firefox", "https://www.example.co.uk/v/1", true, false, false},
      {"no login", "none", "https://www.example.co.uk/v/1", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeService service;
    service.SetPage(PlainAnswerPage("Clip", {"http://a/1.mp4"}));
    // A 1500 ms delay on every parse request keeps the analysis waiting long enough for the timer
    // below to look.
    service.SetDelay("parse", 1500);
    MainWindow window(service.queryPrefix());
    window.SetLoginSource(row.source);
    int reads = 0;
    window.SetCookieReader([&]() -> std::optional<std::vector<BrowserCookie>> {
      ++reads;
      // A browser that was never used reads as no cookies at all, so no file is written.
      if (!row.browserUsed) return std::nullopt;
      return browser;
    });
    // Looks into the folder while the analysis waits for its answer.
    std::vector<SeenFile> during;
    bool looked = false;
    QTimer look;
    // Looks only once, on the first tick after the service has received the request, while the
    // answer is still delayed.
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (looked || service.targets().empty()) return;
      looked = true;
      during = CookieFilesIn(folder);
    });
    look.start(10);
    window.addressBox()->setText(QString::fromLatin1(row.address));
    window.AnalyzeAddress();
    EXPECT_TRUE(looked);
    EXPECT_EQ(window.RowCount(), 1);
    // The reader is called once for the program's own browser and never for the other sources.
    EXPECT_EQ(reads, row.reads ? 1 : 0);
    ASSERT_EQ(during.size(), row.file ? 1u : 0u);
    if (row.file) {
      // The file is readable and writable by its owner only.
      EXPECT_EQ(during[0].mode, 0600u);
      EXPECT_NE(during[0].content.find("member-token"), std::string::npos);
      EXPECT_EQ(during[0].content.find("stranger-token"), std::string::npos);
    }
    // After the analysis returns, no login file remains, whatever the source.
    EXPECT_TRUE(CookieFilesIn(folder).empty());
  }
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(MainWindowTest, TheLoginSourceIsKeptForTheNextStart) {
  {
    MainWindow window;
    // Index 2 is the third source; triggering it stores its word through SetLoginSource.
    window.loginSourceMenu()->actions()[2]->trigger();  // Chrome
    EXPECT_EQ(window.LoginSource(), "chrome");
  }
  EXPECT_EQ(ProgramSettings().value(QString::fromLatin1(kLoginSourceSetting)).toString(), QStringLiteral("chrome"));
  {
    MainWindow window;
    EXPECT_EQ(window.LoginSource(), "chrome");
    EXPECT_TRUE(window.loginSourceMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(window.loginSourceMenu()->actions()[0]->isChecked());
    // Puts the first source back before the unknown value is written.
    window.loginSourceMenu()->actions()[0]->trigger();
  }
  // A value the program does not know reads as its own browser.
  ProgramSettings().setValue(QString::fromLatin1(kLoginSourceSetting), QStringLiteral("netscape"));
  MainWindow window;
  EXPECT_EQ(window.LoginSource(), "polvane");
  EXPECT_TRUE(window.loginSourceMenu()->actions()[0]->isChecked());
  // Removes the setting so later windows start from the default.
  ProgramSettings().remove(QString::fromLatin1(kLoginSourceSetting));
}

TEST_F(MainWindowTest, SignInAndClearingGoToTheSiteInTheBox) {
  MainWindow window;
  std::vector<Text> signIns;
  std::vector<std::string> cleared;
  window.SetSignInCommand([&](const Text& address) { signIns.push_back(address); });
  window.SetClearLoginCommand([&](const std::string& site) { cleared.push_back(site); });
  QAction* signIn = window.listMenu()->actions()[11];
  QAction* thisSite = window.clearLoginMenu()->actions()[0];
  QAction* allSites = window.clearLoginMenu()->actions()[1];

  // The spaces around the address are trimmed for both sign-in and the site, as the recorded
  // values show.
  window.addressBox()->setText(QStringLiteral("  https://news.example.co.uk/v/1  "));
  signIn->trigger();
  // aboutToShow is emitted by hand, which updates the item's text and enabled state without
  // opening the menu.
  emit window.clearLoginMenu()->aboutToShow();
  EXPECT_TRUE(thisSite->isEnabled());
  EXPECT_EQ(thisSite->text(), QStringLiteral("此网站（example.co.uk）"));
  thisSite->trigger();
  allSites->trigger();

  // Without an address, only every site can be cleared.
  window.addressBox()->clear();
  emit window.clearLoginMenu()->aboutToShow();
  EXPECT_FALSE(thisSite->isEnabled());
  // The box is empty, so the site is empty and the clear command is not called.
  thisSite->trigger();

  EXPECT_EQ(signIns, std::vector<Text>{"https://news.example.co.uk/v/1"});
  // Only the earlier triggers of the site item and the all-sites item reached the command.
  EXPECT_EQ(cleared, (std::vector<std::string>{"example.co.uk", ""}));
}

}  // namespace
