#include "streams/stream_planner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "streams/dash_test_manifests.h"

namespace {

StreamRequest Hls(std::string address, StreamQuality quality = StreamQuality::kBest) {
  return StreamRequest{StreamKind::kHls, std::move(address), std::string(), quality};
}

StreamRequest Dash(std::string address, std::string track = std::string()) {
  return StreamRequest{StreamKind::kDash, std::move(address), std::move(track), StreamQuality::kBest};
}

// Texts served from a table; remembers what was asked. An entry "=> ADDRESS"
// stands for a redirect whose body is the table's text at ADDRESS.
struct TableFetch {
  std::map<std::string, std::string> texts;
  std::vector<std::string> asked;

  FetchText Fetcher() {
    return [this](const std::string& address) -> std::optional<FetchedText> {
      asked.push_back(address);
      const auto found = texts.find(address);
      if (found == texts.end()) return std::nullopt;
      if (found->second.starts_with("=> ")) {
        const std::string target = found->second.substr(3);
        return FetchedText{texts.at(target), target};
      }
      return FetchedText{found->second, ""};
    };
  }
};

std::vector<std::string> Summary(const StreamPlan& plan) {
  std::vector<std::string> lines;
  for (const StreamTrack& track : plan.tracks) {
    std::string line(TrackRoleName(track.role));
    line += ' ';
    line += track.source;
    if (!track.id.empty()) {
      line += " #";
      line += track.id;
    }
    for (const StreamPiece& piece : track.pieces) {
      line += ' ';
      line += piece.address.substr(piece.address.rfind('/') + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(PlanStream, FetchesAndReadsEachForm) {
  struct Row {
    const char* name;
    StreamRequest request;
    std::vector<std::string> summary;
    std::vector<std::string> asked;
    bool live = false;
  };
  const Row rows[] = {
      {"a media playlist",
       Hls("http://h/v/index.m3u8"),
       {"both http://h/v/index.m3u8 s0.ts s1.ts"},
       {"http://h/v/index.m3u8"}},
      {"a master: picture and sound fetched",
       Hls("http://h/master.m3u8"),
       {"video http://h/hi/v.m3u8 v0.ts", "audio http://h/a/en.m3u8 a0.aac"},
       {"http://h/master.m3u8", "http://h/hi/v.m3u8", "http://h/a/en.m3u8"}},
      {"a master at 480",
       Hls("http://h/master.m3u8", StreamQuality::k480),
       {"video http://h/lo/v.m3u8 v0.ts", "audio http://h/a/en.m3u8 a0.aac"},
       {"http://h/master.m3u8", "http://h/lo/v.m3u8", "http://h/a/en.m3u8"}},
      {"a redirected playlist resolves against where it landed",
       Hls("http://h/moved.m3u8"),
       {"both http://cdn/x/index.m3u8 part.ts"},
       {"http://h/moved.m3u8"}},
      {"a live playlist", Hls("http://h/live.m3u8"), {"both http://h/live.m3u8 l0.ts"}, {"http://h/live.m3u8"}, true},
      {"a manifest: chosen",
       Dash("http://h/d/m.mpd"),
       {"video http://h/d/m.mpd #1 video-360.mp4", "audio http://h/d/m.mpd #3 audio-128.m4a"},
       {"http://h/d/m.mpd"}},
      {"a manifest: the named representation",
       Dash("http://h/d/m.mpd", "2"),
       {"audio http://h/d/m.mpd #2 audio.m4a"},
       {"http://h/d/m.mpd"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TableFetch table;
    table.texts["http://h/v/index.m3u8"] = "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXTINF:1,\ns1.ts\n#EXT-X-ENDLIST\n";
    table.texts["http://h/master.m3u8"] =
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",DEFAULT=YES,URI=\"a/en.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360,AUDIO=\"a\"\nlo/v.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=2,RESOLUTION=1280x720,AUDIO=\"a\"\nhi/v.m3u8\n";
    table.texts["http://h/hi/v.m3u8"] = "#EXTM3U\n#EXTINF:1,\nv0.ts\n#EXT-X-ENDLIST\n";
    table.texts["http://h/lo/v.m3u8"] = "#EXTM3U\n#EXTINF:1,\nv0.ts\n#EXT-X-ENDLIST\n";
    table.texts["http://h/a/en.m3u8"] = "#EXTM3U\n#EXTINF:1,\na0.aac\n#EXT-X-ENDLIST\n";
    table.texts["http://h/moved.m3u8"] = "=> http://cdn/x/index.m3u8";
    table.texts["http://cdn/x/index.m3u8"] = "#EXTM3U\n#EXTINF:1,\npart.ts\n#EXT-X-ENDLIST\n";
    table.texts["http://h/live.m3u8"] = "#EXTM3U\n#EXTINF:1,\nl0.ts\n";
    table.texts["http://h/d/m.mpd"] = kFileManifest;
    const StreamPlan plan = PlanStream(row.request, table.Fetcher());
    ASSERT_EQ(StreamStatusName(plan.status), "ready") << plan.detail;
    EXPECT_EQ(Summary(plan), row.summary);
    EXPECT_EQ(table.asked, row.asked);
    EXPECT_EQ(plan.live, row.live);
  }
}

TEST(PlanStream, SaysWhatWentWrong) {
  struct Row {
    const char* name;
    StreamRequest request;
    StreamStatus status;
    const char* detail;
  };
  const Row rows[] = {
      {"nothing fetched", Hls("http://h/gone.m3u8"), StreamStatus::kFetchFailed, "http://h/gone.m3u8"},
      {"a variant not fetched", Hls("http://h/broken-master.m3u8"), StreamStatus::kFetchFailed,
       "http://h/missing.m3u8"},
      {"a master inside a master", Hls("http://h/nested.m3u8"), StreamStatus::kUnreadable,
       "a master playlist inside a master playlist"},
      {"a protected variant", Hls("http://h/drm-master.m3u8"), StreamStatus::kProtected, "SAMPLE-AES"},
      {"a master without variants", Hls("http://h/empty-master.m3u8"), StreamStatus::kUnreadable,
       "not an HLS playlist"},
      {"no such representation", Dash("http://h/d/m.mpd", "9"), StreamStatus::kEmpty, "9"},
      {"a page instead of a manifest", Dash("http://h/page.html"), StreamStatus::kUnreadable, "not a DASH manifest"},
      {"no manifest", Dash("http://h/none.mpd"), StreamStatus::kFetchFailed, "http://h/none.mpd"},
      {"ranges that add up past 2^63", Hls("http://h/huge.m3u8"), StreamStatus::kTooLarge,
       "its byte ranges add up to more than a file can hold"},
      {"an address over 8 KiB", Hls("http://h/" + std::string(9000, 'a')), StreamStatus::kUnreadable,
       "an address longer than 8 KiB"},
      {"redirected to an address over 8 KiB", Hls("http://h/long-redirect.m3u8"), StreamStatus::kUnreadable,
       "an address longer than 8 KiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TableFetch table;
    table.texts["http://h/broken-master.m3u8"] = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmissing.m3u8\n";
    table.texts["http://h/nested.m3u8"] = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nnested.m3u8\n";
    table.texts["http://h/drm-master.m3u8"] = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ndrm.m3u8\n";
    table.texts["http://h/drm.m3u8"] = "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n";
    table.texts["http://h/empty-master.m3u8"] = "<html>";
    table.texts["http://h/d/m.mpd"] = kFileManifest;
    table.texts["http://h/page.html"] = "<html><body>hello</body></html>";
    table.texts["http://h/huge.m3u8"] =
        "#EXTM3U\n#EXT-X-BYTERANGE:6917529027641081856@0\n#EXTINF:1,\na.ts\n"
        "#EXT-X-BYTERANGE:6917529027641081856@0\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n";
    const std::string far = "http://h/" + std::string(9000, 'b') + ".m3u8";
    table.texts["http://h/long-redirect.m3u8"] = "=> " + far;
    table.texts[far] = "#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n";
    const StreamPlan plan = PlanStream(row.request, table.Fetcher());
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

}  // namespace
