// The queue window's item commands: the menu, double-click, Delete.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include "app/queue_window/queue_window.h"
#include "app/shell/qt_ui_services.h"
#include "platform/ui_services.h"
#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"

namespace {

// Options under which a broken connection fails its item at once, and a
// held one never times out.
QueueOptions MenuTestOptions() {
  QueueOptions options = QuickQueueOptions();
  options.tries = 1;
  // Keeps each item to one range.
  options.rangesPerItem = 1;
  options.stallSeconds = 3600;
  return options;
}

// A file whose first answer breaks off after 100000 of its 300000 bytes.
ServedFile BreaksOnce() {
  ServedFile file{DistinctBytes(300000)};
  file.drops = 1;
  file.dropAfter = 100000;
  return file;
}

// The menu's entries by caption, with whether each is enabled.
std::vector<std::pair<std::string, bool>> Entries(QMenu* menu) {
  std::vector<std::pair<std::string, bool>> entries;
  // Captions in menu order, each paired with its enabled state, so a test can compare the whole
  // menu at once.
  for (QAction* action : menu->actions()) entries.emplace_back(action->text().toStdString(), action->isEnabled());
  return entries;
}

QAction* Entry(QMenu* menu, const char* caption) {
  for (QAction* action : menu->actions()) {
    // Captions are compared as UTF-8; null is returned when none matches.
    if (action->text() == QString::fromUtf8(caption)) return action;
  }
  return nullptr;
}

class QueueItemMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Through the Qt services' hook, messages are recorded in messages_ instead of being shown.
    services_.SetMessageHook([this](const QString& message, const QString&, int) { messages_.push_back(message); });
    InstallUiServices(&services_);
  }
  // Uninstalled so later tests do not reach this fixture's destroyed services.
  void TearDown() override { InstallUiServices(nullptr); }
  // Makes `window` record what it is asked to open, and answer `opens`.
  void RecordOpening(QueueWindow& window, bool opens = true) {
    window.SetOpener([this, opens](const QUrl& location) {
      opened_.push_back(location);
      return opens;
    });
  }

  QtUiServices services_;
  std::vector<QString> messages_;
  std::vector<QUrl> opened_;
};

TEST_F(QueueItemMenuTest, OffersWhatAppliesToEachState) {
  struct Row {
    const char* name;
    ServedFile file;
    std::function<bool(const QueueWindow&)> reached;
    std::vector<std::pair<std::string, bool>> entries;
  };
  // The server holds after 64 KiB of 1 MiB while stall checking waits an hour, so the item stays
  // fetching while its menu is read.
  ServedFile held{DistinctBytes(1 << 20)};
  held.holdAfter = 64 << 10;
  ServedFile gone;
  gone.status = 404;
  // The finished check is reached both when the file arrives and when the 404 fails it, since
  // tries is 1.
  const auto finished = [](const QueueWindow& window) { return window.Finished(); };
  const std::vector<Row> rows = {
      {"finished", {DistinctBytes(5000)}, finished,
       {{"打开", true}, {"打开所在文件夹", true}, {"重试", false}, {"移除", true}, {"复制下载地址", true}}},
      {"failed", gone, finished,
       {{"打开", false}, {"打开所在文件夹", true}, {"重试", true}, {"移除", true}, {"复制下载地址", true}}},
      {"fetching", held, [](const QueueWindow& window) { return window.Shown().total.bytes > 0; },
       {{"打开", false}, {"打开所在文件夹", true}, {"重试", false}, {"移除", false}, {"复制下载地址", true}}},
  };
  // Each state gets its own server, folder and window, so no row sees another row's file.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileServer server;
    const Path folder = FreshDirectory("queue-item-menu");
    QueueWindow window({{server.Add("/a.mp4", row.file), "", folder + "a.mp4"}}, MenuTestOptions());
    ASSERT_TRUE(WaitFor([&] { return row.reached(window); }));
    // While fetching, only opening the folder and copying the address are enabled. Open needs a
    // finished item, retry a failed one, and remove a non-running one.
    EXPECT_EQ(Entries(window.ItemMenu(0)), row.entries);
  }
}

TEST_F(QueueItemMenuTest, OpensTheFileAndItsFolderWithTheDesktopsOpener) {
  FileServer server;
  const Path folder = FreshDirectory("queue-item-menu");
  QueueWindow window({{server.Add("/a.mp4", {DistinctBytes(5000)}), "", folder + "视频 - 01.mp4"}}, MenuTestOptions());
  RecordOpening(window);
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // The expected openings, in order: the file via the menu, its folder via the menu, then the file
  // again by double-click.
  Entry(window.ItemMenu(0), "打开")->trigger();
  Entry(window.ItemMenu(0), "打开所在文件夹")->trigger();
  QTreeWidget* table = window.table();
  emit table->itemDoubleClicked(table->topLevelItem(0), 0);
  const std::vector<QUrl> expected = {
      QUrl::fromLocalFile(QString::fromStdString(folder + "视频 - 01.mp4")),
      QUrl::fromLocalFile(QString::fromStdString(folder)),
      QUrl::fromLocalFile(QString::fromStdString(folder + "视频 - 01.mp4")),
  };
  EXPECT_EQ(opened_, expected);
  // The opener succeeded each time, so nothing was reported.
  EXPECT_TRUE(messages_.empty());

  RecordOpening(window, false);
  // An opener answering false makes OpenFile return false and puts the path in a single message.
  EXPECT_FALSE(window.OpenFile(0));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].toStdString(), "无法打开：" + folder + "视频 - 01.mp4");
}

TEST_F(QueueItemMenuTest, ADoubleClickOpensOnlyAFinishedFile) {
  FileServer server;
  ServedFile gone;
  gone.status = 404;
  const Path folder = FreshDirectory("queue-item-menu");
  QueueWindow window({{server.Add("/gone.mp4", gone), "", folder + "gone.mp4"}}, MenuTestOptions());
  RecordOpening(window);
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // The 404 leaves the item failed, so a double-click on it must not reach the opener.
  emit window.table()->itemDoubleClicked(window.table()->topLevelItem(0), 0);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(QueueItemMenuTest, CopiesTheDownloadAddress) {
  FileServer server;
  const Path folder = FreshDirectory("queue-item-menu");
  const std::string address = server.Add("/a.mp4", {DistinctBytes(5000)});
  QueueWindow window({{address, "", folder + "a.mp4"}}, MenuTestOptions());
  // The clipboard is set first so the check proves the entry replaced it.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Entry(window.ItemMenu(0), "复制下载地址")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
}

TEST_F(QueueItemMenuTest, RetryGoesOnFromWhatArrived) {
  FileServer server;
  const Path folder = FreshDirectory("queue-item-menu");
  // The first answer breaks after 100000 of 300000 bytes, and with tries at 1 the item fails
  // there.
  QueueWindow window({{server.Add("/a.mp4", BreaksOnce()), "", folder + "a.mp4"}}, MenuTestOptions());
  int ends = 0;
  // Counts every finished signal, so the retry's end can be told from the first.
  QObject::connect(&window, &QueueWindow::finished, [&] { ++ends; });
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // Column 5 is the state column; a failed item's text begins with "失败：".
  EXPECT_EQ(window.table()->topLevelItem(0)->text(5).left(3), QStringLiteral("失败："));
  Entry(window.ItemMenu(0), "重试")->trigger();
  // Retrying restarts the queue at once: it is no longer finished and pause is enabled again.
  EXPECT_FALSE(window.Finished());
  EXPECT_TRUE(window.pauseButton()->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // The finished signal fired once for the failure and once for the retry.
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(window.table()->topLevelItem(0)->text(5), QStringLiteral("完成"));
  EXPECT_TRUE(Content(folder + "a.mp4") == server.Content("/a.mp4"));
  // Fetching everything again would cost 100000 + 300000 = 400000 body bytes. Resuming from the
  // 100000 that arrived stays below that.
  EXPECT_LT(server.BodyBytes(), 300000u + 100000u) << "what arrived was not fetched again";
}

TEST_F(QueueItemMenuTest, RemovingAsksAboutUnfinishedFiles) {
  struct Row {
    const char* name;
    std::optional<bool> answer;  // delete the files, keep them, or decline
    int rowsLeft;
    bool partLeft;
  };
  // In every case a.mp4 has failed, leaving a part file and its .ranges note, and b.mp4 has
  // finished.
  const std::vector<Row> rows = {
      {"files deleted", true, 0, false},
      {"files kept", false, 0, true},
      {"declined", std::nullopt, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileServer server;
    const Path folder = FreshDirectory("queue-item-menu");
    QueueWindow window({{server.Add("/a.mp4", BreaksOnce()), "", folder + "a.mp4"},
                        {server.Add("/b.mp4", {DistinctBytes(5000)}), "", folder + "b.mp4"}},
                       MenuTestOptions());
    std::vector<int> asked;
    window.SetLeftoverQuestion([&](QWidget*, int files) {
      asked.push_back(files);
      return row.answer;
    });
    ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
    ASSERT_TRUE(FileExists(folder + "a.mp4.part"));
    // Shown and focused so the table takes the Delete press as it would from the user.
    window.show();
    window.table()->selectAll();
    window.table()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window.table(), &press);
    // One question for the whole selection, counting 2 files: a.mp4.part and a.mp4.part.ranges.
    EXPECT_EQ(asked, std::vector<int>{2}) << "the part file and its note";
    // Answering true or false removes both rows; only declining keeps them.
    EXPECT_EQ(window.table()->topLevelItemCount(), row.rowsLeft);
    EXPECT_EQ(static_cast<int>(window.Shown().items.size()), row.rowsLeft);
    // Only a true answer deletes the part file and its note.
    EXPECT_EQ(FileExists(folder + "a.mp4.part"), row.partLeft);
    EXPECT_EQ(FileExists(folder + "a.mp4.part.ranges"), row.partLeft);
    EXPECT_TRUE(FileExists(folder + "b.mp4")) << "a finished file always stays";
  }
}

TEST_F(QueueItemMenuTest, RemovingAFinishedItemAsksNothing) {
  FileServer server;
  const Path folder = FreshDirectory("queue-item-menu");
  QueueWindow window({{server.Add("/a.mp4", {DistinctBytes(5000)}), "", folder + "a.mp4"},
                      {server.Add("/b.mp4", {DistinctBytes(6000)}), "", folder + "b.mp4"}},
                     MenuTestOptions());
  int asked = 0;
  window.SetLeftoverQuestion([&](QWidget*, int) {
    ++asked;
    return std::optional<bool>(true);
  });
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  Entry(window.ItemMenu(0), "移除")->trigger();
  // A finished item leaves no unfinished files behind, so no question is asked.
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(window.table()->topLevelItemCount(), 1);
  EXPECT_EQ(window.table()->topLevelItem(0)->text(0), QStringLiteral("b.mp4"));
  // Rows shift after a removal: index 0 now holds b.mp4's request.
  EXPECT_EQ(window.Request(0).target, folder + "b.mp4");
  // Removing the item leaves its finished file on disk.
  EXPECT_TRUE(FileExists(folder + "a.mp4"));
}

TEST_F(QueueItemMenuTest, NewItemsJoinTheOpenWindow) {
  FileServer server;
  const Path folder = FreshDirectory("queue-item-menu");
  QueueWindow window({{server.Add("/a.mp4", {DistinctBytes(5000)}), "", folder + "a.mp4"}}, MenuTestOptions());
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  // A finished queue disables pause. Adding an item restarts the queue and enables pause again.
  EXPECT_FALSE(window.pauseButton()->isEnabled());
  window.Add({{server.Add("/b.mp4", {DistinctBytes(6000)}), "", folder + "b.mp4"}});
  EXPECT_EQ(window.table()->topLevelItemCount(), 2);
  EXPECT_TRUE(window.pauseButton()->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
  EXPECT_TRUE(AllDone(window.Shown()));
  EXPECT_TRUE(FileExists(folder + "b.mp4"));
}

}  // namespace
