/*
 * Tests MergeCommand inside a Qt application. It checks that Open makes one visible, ownerless
 * window and afterwards only raises it. It checks that closing deletes the window so the next Open
 * starts empty, and that destroying the command destroys the window. It also checks that the main
 * window's third list-menu item opens the window modelessly.
 */
#include "app/merge_window/merge_command.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "app/main_window/main_window.h"

#include "testing/test_folder.h"

namespace {

TEST(MergeCommand, OpensOneWindowAndBringsItToTheFront) {
  TestFolder folder;
  MergeCommand command(folder.path());
  EXPECT_EQ(command.window(), nullptr);
  command.Open();
  MergeWindow* first = command.window();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), nullptr);
  // A row added here shows later that a second Open keeps the list.
  first->AddDroppedFiles({"/v/a.mp4"});

  // Minimized so the second Open can be seen restoring it.
  first->showMinimized();
  command.Open();
  EXPECT_EQ(command.window(), first);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(first->RowCount(), 1);
}

TEST(MergeCommand, ClosingLosesTheListAndTheNextOpeningStartsAnew) {
  TestFolder folder;
  MergeCommand command(folder.path());
  command.Open();
  QPointer<MergeWindow> first = command.window();
  first->AddDroppedFiles({"/v/a.mp4"});
  first->close();
  // WA_DeleteOnClose deletes through deferred deletion; flushing those events makes the QPointer
  // null at once.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(command.window(), nullptr);
  command.Open();
  ASSERT_NE(command.window(), nullptr);
  EXPECT_EQ(command.window()->RowCount(), 0);
}

TEST(MergeCommand, EndingTheCommandClosesItsWindow) {
  TestFolder folder;
  QPointer<MergeWindow> window;
  {
    MergeCommand command(folder.path());
    command.Open();
    // The QPointer outlives the command and reports the window's deletion.
    window = command.window();
  }
  EXPECT_TRUE(window.isNull());
}

TEST(MergeCommand, IsTheMainWindowsMergeItem) {
  TestFolder folder;
  MergeCommand command(folder.path());
  MainWindow main;
  main.SetMergeCommand([&command] { command.Open(); });
  main.show();
  const QList<QAction*> items = main.listMenu()->actions();
  // The three commands, the downloads and exports, the extractor update, the
  // clipboard watch, the three login entries and "设置…".
  ASSERT_EQ(items.size(), 15);
  ASSERT_EQ(items[2]->text(), QStringLiteral("合并视频"));
  items[2]->trigger();
  ASSERT_NE(command.window(), nullptr);
  EXPECT_TRUE(command.window()->isVisible());
  // Modeless: the main window stays usable.
  EXPECT_FALSE(command.window()->isModal());
  EXPECT_TRUE(main.isEnabled());
  MergeWindow* first = command.window();
  items[2]->trigger();
  EXPECT_EQ(command.window(), first);
}

}  // namespace
