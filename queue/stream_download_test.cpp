#include "queue/stream_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "join/test_media_probe.h"
#include "queue/download_queue.h"
#include "queue/test_stream_media.h"

namespace {

constexpr double kFrame = 1.0 / 25;

// A fresh directory for one test, ending in "/".
Path FreshDirectory() {
  std::string pattern = TempDirectory() + "polvane-stream-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return Path();
  return pattern + "/";
}

QueueOptions QuickOptions() {
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  options.longestRetryDelayMs = 50;
  return options;
}

DownloadItem StreamItem(const std::string& address, const Path& target, StreamKind kind = StreamKind::kHls,
                        const Text& headers = {}) {
  DownloadItem item;
  item.address = address;
  item.headers = headers;
  item.target = target;
  item.streams.push_back(StreamRequest{kind, address, std::string(), StreamQuality::kBest});
  return item;
}

class StreamDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = FreshDirectory();
    out_ = FreshDirectory();
  }
  void TearDown() override {
    std::filesystem::remove_all(media_);
    std::filesystem::remove_all(out_);
  }

  Path media_;
  Path out_;
  FileServer server_;
};

TEST_F(StreamDownloadTest, HlsOverMpegTsBecomesOneMp4WithTheSameFrames) {
  const ToolRun made = RunFfmpegIn(media_, Joined(Joined(TestRecording(3), kTestCodecs),
                                                  {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                                                   "-hls_segment_filename", "s%d.ts", "index.m3u8"}));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string base = ServeFolder(server_, media_, "/hls/");
  DownloadQueue queue({StreamItem(base + "index.m3u8", out_ + "video.mp4")}, QuickOptions());
  const QueueProgress result = queue.Run();
  ASSERT_EQ(result.items.size(), 1u);
  ASSERT_EQ(result.items[0].state, ItemState::kDone) << result.items[0].error;
  EXPECT_EQ(result.items[0].path, out_ + "video.mp4");
  EXPECT_EQ(std::filesystem::directory_iterator(out_)->path().filename(), "video.mp4");
  EXPECT_EQ(FormatName(out_ + "video.mp4"), "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(FrameChecksums(out_ + "video.mp4", "v"), FrameChecksums(media_ + "index.m3u8", "v"));
  EXPECT_EQ(FrameChecksums(out_ + "video.mp4", "a"), FrameChecksums(media_ + "index.m3u8", "a"));
  const std::vector<ProbedPacket> packets = Packets(out_ + "video.mp4");
  EXPECT_LE(LongestHole(packets), kFrame);
  EXPECT_EQ(result.items[0].piecesDone, 3);
  EXPECT_EQ(result.items[0].piecesTotal, 3);
  EXPECT_EQ(server_.RequestCount("/hls/s1.ts"), 1);
}

}  // namespace
