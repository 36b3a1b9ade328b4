// Stream downloads of hostile or careless playlists and servers: offsets
// past what a file can hold, sizes that claim 2^62 bytes, and videos that
// come out shorter than their playlists say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fetch/test_http_server.h"
#include "queue/download_queue.h"
#include "queue/stream_download.h"
#include "queue/test_queue_options.h"
#include "queue/test_stream_media.h"
#include "testing/test_folder.h"

namespace {

// The files a folder holds, by name, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TextOf(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

DownloadItem OneStream(const std::string& address, StreamKind kind, const Path& target) {
  DownloadItem item;
  item.address = address;
  item.target = target;
  item.streams = {StreamRequest{kind, address, std::string(), StreamQuality::kBest}};
  return item;
}

// Offsets and lengths past what a file can hold, from a server that sends
// the whole file whatever is asked: refused before anything is fetched,
// nothing written.
TEST(StreamBounds, ARangePastTheLargestOffsetIsRefusedBeforeAnyFetch) {
  struct Row {
    const char* name;
    std::string playlist;
  };
  const Row rows[] = {
      {"BYTERANGE at 2^63", "#EXT-X-BYTERANGE:1000@9223372036854775808\n#EXTINF:1,\nall.ts\n"},
      {"BYTERANGE at 2^64 - 1000", "#EXT-X-BYTERANGE:1000@18446744073709550616\n#EXTINF:1,\nall.ts\n"},
      {"EXT-X-MAP of 256 MiB at 2^63",
       "#EXT-X-MAP:URI=\"all.ts\",BYTERANGE=\"268435456@9223372036854775808\"\n#EXTINF:1,\nall.ts\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Path out = FreshDirectory("stream");
    FileServer server;
    ServedFile whole;
    whole.body = DistinctBytes(5000);
    whole.honourRange = false;
    server.Add("/all.ts", whole);
    const std::string address =
        server.Add("/index.m3u8", ServedFile{"#EXTM3U\n#EXT-X-TARGETDURATION:1\n" + row.playlist + "#EXT-X-ENDLIST\n"});
    DownloadQueue queue({OneStream(address, StreamKind::kHls, out + "video.mp4")}, QuickQueueOptions());
    const QueueProgress result = queue.Run();
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].state, ItemState::kFailed);
    EXPECT_EQ(FailureText(result.items[0].failure), "not a stream it can read: a byte range out of bounds");
    EXPECT_EQ(server.RequestCount("/all.ts"), 0);
    EXPECT_TRUE(FilesIn(out).empty());
    std::filesystem::remove_all(out);
  }
}

// A DASH manifest's mediaRange past the largest offset is refused the same way.
TEST(StreamBounds, AManifestsRangePastTheLargestOffsetIsRefused) {
  const Path out = FreshDirectory("stream");
  FileServer server;
  ServedFile whole;
  whole.body = DistinctBytes(5000);
  whole.honourRange = false;
  server.Add("/all.mp4", whole);
  const std::string address = server.Add("/m.mpd", ServedFile{R"(<MPD mediaPresentationDuration="PT2S"><Period>
    <AdaptationSet contentType="video"><Representation id="v" bandwidth="1"><BaseURL>all.mp4</BaseURL>
    <SegmentList duration="1"><SegmentURL mediaRange="9223372036854775808-9223372036854776807"/>
    <SegmentURL mediaRange="0-999"/></SegmentList></Representation></AdaptationSet></Period></MPD>)"});
  DownloadQueue queue({OneStream(address, StreamKind::kDash, out + "video.mp4")}, QuickQueueOptions());
  const QueueProgress result = queue.Run();
  EXPECT_EQ(result.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(result.items[0].failure), "not a stream it can read: a byte range out of bounds");
  EXPECT_EQ(server.RequestCount("/all.mp4"), 0);
  EXPECT_TRUE(FilesIn(out).empty());
  std::filesystem::remove_all(out);
}

// A size probe that claims 2^62 bytes is not cut into 2^40 units: the
// download goes on in a bounded number of them and ends with the server's
// refusal, the program still standing.
TEST(StreamBounds, AClaimedHugeSizeEndsWithTheServersAnswer) {
  TestHttpServer server([](const TestHttpServer::Request& request) {
    TestHttpServer::Reply reply;
    if (request.target == "/m.mpd") {
      const std::string manifest = R"(<MPD mediaPresentationDuration="PT2S"><Period><AdaptationSet contentType="video">
        <Representation id="v" bandwidth="1"><BaseURL>big.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>)";
      reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest.size()) + "\r\n\r\n" + manifest;
    } else if (request.raw.find("Range: bytes=0-0\r\n") != std::string::npos) {
      reply.bytes = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-0/4611686018427387904\r\n"
                    "Content-Length: 1\r\n\r\nx";
    } else {
      reply.bytes = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n";
    }
    return reply;
  });
  const Path out = FreshDirectory("stream");
  DownloadQueue queue({OneStream(server.base() + "/m.mpd", StreamKind::kDash, out + "video.mp4")},
                      QuickQueueOptions());
  const QueueProgress result = queue.Run();
  EXPECT_EQ(result.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(result.items[0].failure), "HTTP 416");
  std::filesystem::remove_all(out);
}

// A playlist whose segments last far less than it says gives a video
// shorter than its plan by more than a segment: failed as incomplete, never
// named as a finished video.
TEST(StreamBounds, AVideoShorterThanItsPlaylistFailsAsIncomplete) {
  const Path media = FreshDirectory("stream");
  const Path out = FreshDirectory("stream");
  const ToolRun made =
      RunFfmpegIn(media, Joined(Joined(TestRecording(3), kTestCodecs),
                                {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                                 "s%d.ts", "index.m3u8"}));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  FileServer server;
  const std::string base = ServeFolder(server, media, "/hls/");
  // Each segment claims 10 s.
  std::string playlist = TextOf(media + "index.m3u8");
  for (std::size_t at = playlist.find("#EXTINF:"); at != std::string::npos; at = playlist.find("#EXTINF:", at + 1)) {
    playlist.replace(at, playlist.find(',', at) - at, "#EXTINF:10.0");
  }
  server.Add("/hls/index.m3u8", ServedFile{playlist});
  DownloadQueue queue({OneStream(base + "index.m3u8", StreamKind::kHls, out + "video.mp4")}, QuickQueueOptions());
  const QueueProgress result = queue.Run();
  EXPECT_EQ(result.items[0].state, ItemState::kFailed);
  EXPECT_EQ(result.items[0].failure.cause, FailureCause::kIncomplete);
  EXPECT_EQ(FailureText(result.items[0].failure).rfind("the video is incomplete: ", 0), 0u)
      << FailureText(result.items[0].failure);
  EXPECT_NE(result.items[0].failure.detail.find(" s / 30.0 s"), std::string::npos) << result.items[0].failure.detail;
  EXPECT_FALSE(std::filesystem::exists(out + "video.mp4"));
  std::filesystem::remove_all(media);
  std::filesystem::remove_all(out);
}

}  // namespace
