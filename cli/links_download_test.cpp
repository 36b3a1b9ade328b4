#include "cli/links_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "queue/test_file_server.h"
#include "text/gbk_literal.h"

namespace {

Path FreshDirectory() {
  std::string pattern = TempDirectory() + "polvane-links-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return Path();
  return pattern + "/";
}

std::string Read(const Path& path) {
  const Bytes bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// What a FILE* received, read back once it is closed.
struct Captured {
  Path path = TempFileName();
  std::FILE* file = std::fopen(path.c_str(), "w+");
  std::string Text() {
    std::fflush(file);
    return Read(path);
  }
  ~Captured() {
    std::fclose(file);
    std::remove(path.c_str());
  }
};

TEST(ProgressLine, ShowsFilesBytesSpeedAndTimeLeft) {
  QueueProgress progress;
  progress.items.resize(3);
  progress.items[0].state = ItemState::kDone;
  progress.items[1].state = ItemState::kFailed;
  progress.total = {3 << 20, 8 << 20, 1 << 20, 75};
  EXPECT_EQ(ProgressLine(progress), "1/3 files, 1 failed  3.0 MiB of 8.0 MiB  1.0 MiB/s  1:15 left");
  progress.total = {10, -1, 0, -1};
  progress.paused = true;
  EXPECT_EQ(ProgressLine(progress), "1/3 files, 1 failed  10 B  0 B/s  paused");
}

TEST(DownloadRows, PrintsOnlyThePathsOfCompleteFiles) {
  FileServer server;
  ServedFile guarded{DistinctBytes(300000)};
  guarded.referer = "http://page/";
  ServedFile gone;
  gone.status = 404;
  const std::vector<AddressRow> rows = {
      {"1", Gbk("视频"), server.Add("/1.mp4", guarded), "Referer: http://page/\r\n"},
      {"2", Gbk("视频"), server.Add("/2.mp4", gone), ""},
      {"3", Gbk("视频"), server.Add("/3.mp4", guarded), "Referer: http://page/\r\n"},
  };
  const Path directory = FreshDirectory() + "new folder";
  Captured out, err, progress;
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  EXPECT_EQ(DownloadRows(rows, directory, out.file, err.file, progress.file, options), 1);
  EXPECT_EQ(out.Text(), directory + "/视频 - 01.mp4\n" + directory + "/视频 - 03.mp4\n");
  EXPECT_EQ(err.Text(), "polvane-links: " + directory + "/视频 - 02.mp4: HTTP 404\n");
  EXPECT_NE(progress.Text().find("2/3 files, 1 failed"), std::string::npos);
  EXPECT_TRUE(Read(directory + "/视频 - 03.mp4") == server.Content("/3.mp4"));

  Captured out2, err2;
  EXPECT_EQ(DownloadRows({rows[0]}, directory, out2.file, err2.file, nullptr, options), 0);
  EXPECT_EQ(out2.Text(), directory + "/视频 - 01 (2).mp4\n");
  EXPECT_EQ(err2.Text(), "");
}

}  // namespace
