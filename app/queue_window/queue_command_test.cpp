/*
 * Tests QueueCommand and ExportRowsToFile against a local file server and fresh folders, with
 * lambdas in place of the dialogs. The first Open proposes the default folder, while later Opens
 * and a new QueueCommand propose the remembered one. Rows join the open window until it is closed
 * and deleted, and no rows or a declined folder make no window. Exports write the chosen format,
 * return false on a declined choice or an unwritable path, and count the rows an aria2 list leaves
 * out.
 */
#include "app/queue_window/queue_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <thread>

#include "app/shell/program_settings.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "queue/test_file_server.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"
#include "text/gbk_literal.h"

namespace {

TEST(QueueCommand, DownloadsTheRowsIntoTheChosenFolder) {
  FileServer server;
  ServedFile guarded{DistinctBytes(100000)};
  // The served file is given a referer, and each row carries the matching Referer header in its
  // header text.
  guarded.referer = "http://page/";
  const std::vector<AddressRow> rows = {
      {"1", Gbk("视频"), server.Add("/1.mp4", guarded), "Referer: http://page/\r\n"},
      {"2", Gbk("视频"), server.Add("/2.mp4", guarded), "Referer: http://page/\r\n"},
  };
  const Path folder = FreshDirectory("queue-command");
  // Clears the remembered folder so the first proposal has to be DefaultDownloadFolder.
  ProgramSettings().remove(QString::fromLatin1(kDownloadFolderSetting));
  std::vector<std::string> proposed;
  QueueCommand command([&](QWidget*, const std::string& start) {
    proposed.push_back(start);
    return folder;
  });
  QueueWindow* window = command.Open(nullptr, rows);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return window->Finished(); }));
  EXPECT_TRUE(AllDone(window->Shown()));
  // Row "2" with the title 视频 is saved as "视频 - 02.mp4" under the chosen folder: title, " - ",
  // then the two-digit index.
  EXPECT_TRUE(Content(folder + "视频 - 02.mp4") == server.Content("/2.mp4"));
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(proposed[0], DefaultDownloadFolder());

  // The next time the dialog starts where the last download went, and the
  // rows join the window that is open.
  EXPECT_EQ(command.Open(nullptr, {rows[0]}), window);
  // The second proposal is the folder chosen the first time, read back from the settings.
  EXPECT_EQ(proposed.back(), folder);
  // The one added row plus the two already shown makes three table rows in the same window.
  EXPECT_EQ(window->table()->topLevelItemCount(), 3);
  ASSERT_TRUE(WaitFor([&] { return window->Finished(); }));
  EXPECT_TRUE(AllDone(window->Shown()));

  // Also after the next start.
  QueueCommand next([&](QWidget*, const std::string& start) {
    proposed.push_back(start);
    return std::string();
  });
  // A second QueueCommand, as after a restart, reads the setting the first one stored. Its chooser
  // declines, so no window is made, and the remembered folder is left unchanged.
  EXPECT_EQ(next.Open(nullptr, rows), nullptr);
  EXPECT_EQ(proposed.back(), folder);
  EXPECT_EQ(RememberedDownloadFolder(), folder);
}

TEST(QueueCommand, OpensAnotherWindowOnceTheFirstWasClosed) {
  FileServer server;
  const Path folder = FreshDirectory("queue-command");
  QueueCommand command([&](QWidget*, const std::string&) { return folder; });
  const std::vector<AddressRow> rows = {{"1", Gbk("视频"), server.Add("/1.mp4", {DistinctBytes(1000)}), ""}};
  QueueWindow* first = command.Open(nullptr, rows);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(command.Window(), first);
  first->close();  // deletes itself
  // close() with WA_DeleteOnClose only posts a deferred delete. Flushing it destroys the window,
  // so the QPointer inside the command reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(command.Window(), nullptr);
  QueueWindow* second = command.Open(nullptr, rows);
  ASSERT_NE(second, nullptr);
  // The new window holds only the row just passed, none of the first window's.
  EXPECT_EQ(second->table()->topLevelItemCount(), 1);
}

TEST(QueueCommand, DoesNothingForNoRowsOrNoFolder) {
  int asked = 0;
  QueueCommand declined([&](QWidget*, const std::string&) {
    ++asked;
    return std::string();
  });
  EXPECT_EQ(declined.Open(nullptr, {}), nullptr);
  // With no rows, Open returns before the chooser is ever asked.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(declined.Open(nullptr, {{"1", "t", "http://127.0.0.1:1/x", ""}}), nullptr);
  // A row makes the chooser be asked once. Declining returns null before anything is fetched, so
  // the unreachable address is never tried.
  EXPECT_EQ(asked, 1);
}

TEST(ExportRowsToFile, WritesTheChosenFormat) {
  const Path folder = FreshDirectory("queue-command");
  const std::vector<AddressRow> rows = {{"1", "t", "http://a/1.flv", "Referer: http://a/\r\n"}};
  EXPECT_TRUE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "list.aria2", ExportFormat::kAria2});
  }));
  // The aria2 entry is the address, then an indented header line and an out= name built as "t -
  // 01.flv" from the title and the row's index.
  EXPECT_EQ(Content(folder + "list.aria2"), "http://a/1.flv\n  header=Referer: http://a/\n  out=t - 01.flv\n");
  EXPECT_FALSE(ExportRowsToFile(nullptr, rows, [](QWidget*) { return std::optional<ExportChoice>(); }));
  // The folder missing/ does not exist, so the write fails and false is returned.
  EXPECT_FALSE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "missing/list.txt", ExportFormat::kUrls});
  }));
}

// Headless services that keep the messages shown.
class RecordingUi : public HeadlessUiServices {
 public:
  void ShowMessage(std::string_view gbkMessage, int, std::string_view) override {
    // Keeps each message's GBK bytes as given, so the test can compare them with Gbk literals.
    messages.emplace_back(gbkMessage);
  }
  std::vector<std::string> messages;
};

TEST(ExportRowsToFile, SaysWhichRowsTheAria2ListLeavesOut) {
  RecordingUi ui;
  InstallUiServices(&ui);
  const Path folder = FreshDirectory();
  const std::vector<AddressRow> rows = {{"1", "t", "http://a/v.m3u8", "", {StreamKind::kHls, "", TrackRole::kBoth, ""}},
                                        {"2", "t", "http://a/1.flv", ""}};
  EXPECT_TRUE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "list.aria2", ExportFormat::kAria2});
  }));
  EXPECT_TRUE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "copy.sh", ExportFormat::kFfmpegScript});
  }));
  // Uninstalled before the checks, since ui lives only as long as this test.
  InstallUiServices(nullptr);
  // The HLS row 1 is left out of the aria2 list; the flv row keeps its own index, 02.
  EXPECT_EQ(Content(folder + "list.aria2"), "http://a/1.flv\n  out=t - 02.flv\n");
  EXPECT_NE(Content(folder + "copy.sh").find("-i 'http://a/v.m3u8' -c copy 't - 01.mp4'"), std::string::npos);
  // Exactly one message, from the aria2 export. The ffmpeg script kept the HLS row and said
  // nothing.
  EXPECT_EQ(ui.messages, std::vector<std::string>{Gbk("aria2 不能下载 HLS 和 DASH 流，列表里略去了 1 行")});
}

}  // namespace
