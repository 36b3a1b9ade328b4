#include "app/queue_window/queue_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/system.h"
#include "queue/test_file_server.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"
#include "text/gbk_literal.h"

namespace {

TEST(QueueCommand, DownloadsTheRowsIntoTheChosenFolder) {
  FileServer server;
  ServedFile guarded{DistinctBytes(100000)};
  guarded.referer = "http://page/";
  const std::vector<AddressRow> rows = {
      {"1", Gbk("视频"), server.Add("/1.mp4", guarded), "Referer: http://page/\r\n"},
      {"2", Gbk("视频"), server.Add("/2.mp4", guarded), "Referer: http://page/\r\n"},
  };
  const Path folder = FreshDirectory("queue-command");
  std::vector<std::string> proposed;
  QueueCommand command([&](QWidget*, const std::string& start) {
    proposed.push_back(start);
    return folder;
  });
  QueueWindow* window = command.Open(nullptr, rows);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return window->Finished(); }));
  EXPECT_TRUE(AllDone(window->Shown()));
  EXPECT_TRUE(Content(folder + "视频 - 02.mp4") == server.Content("/2.mp4"));
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(proposed[0], DefaultDownloadFolder());

  // The next time the dialog starts where the last download went.
  EXPECT_NE(command.Open(nullptr, {rows[0]}), nullptr);
  EXPECT_EQ(proposed.back(), folder);
}

TEST(QueueCommand, DoesNothingForNoRowsOrNoFolder) {
  int asked = 0;
  QueueCommand declined([&](QWidget*, const std::string&) {
    ++asked;
    return std::string();
  });
  EXPECT_EQ(declined.Open(nullptr, {}), nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(declined.Open(nullptr, {{"1", "t", "http://127.0.0.1:1/x", ""}}), nullptr);
  EXPECT_EQ(asked, 1);
}

TEST(ExportRowsToFile, WritesTheChosenFormat) {
  const Path folder = FreshDirectory("queue-command");
  const std::vector<AddressRow> rows = {{"1", "t", "http://a/1.flv", "Referer: http://a/\r\n"}};
  EXPECT_TRUE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "list.aria2", ExportFormat::kAria2});
  }));
  EXPECT_EQ(Content(folder + "list.aria2"), "http://a/1.flv\n  header=Referer: http://a/\n  out=t - 01.flv\n");
  EXPECT_FALSE(ExportRowsToFile(nullptr, rows, [](QWidget*) { return std::optional<ExportChoice>(); }));
  EXPECT_FALSE(ExportRowsToFile(nullptr, rows, [&](QWidget*) {
    return std::optional<ExportChoice>({folder + "missing/list.txt", ExportFormat::kUrls});
  }));
}

}  // namespace
