#include "service/stream_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/test_playlists.h"

namespace {

constexpr const char* kMaster =
    "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",DEFAULT=YES,URI=\"a.m3u8\"\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360,AUDIO=\"a\"\nlo.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=2,RESOLUTION=1280x720,AUDIO=\"a\"\nhi.m3u8\n";
constexpr const char* kMedia = "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n";
constexpr const char* kManifest = R"(<MPD type="static" mediaPresentationDuration="PT4S"><Period>
    <AdaptationSet contentType="video"><SegmentTemplate media="$RepresentationID$-$Number$.m4s" duration="2"/>
      <Representation id="0" bandwidth="1" height="360"/><Representation id="v720" bandwidth="2" height="720"/>
    </AdaptationSet>
    <AdaptationSet contentType="audio"><SegmentTemplate media="$RepresentationID$-$Number$.m4s" duration="2"/>
      <Representation id="1" bandwidth="1"/></AdaptationSet></Period></MPD>)";

std::string Describe(const AnswerLink& link) {
  std::string text = link.url;
  text += link.stream.kind == StreamKind::kHls ? " hls" : link.stream.kind == StreamKind::kDash ? " dash" : " file";
  if (!link.stream.track.empty()) {
    text += " #";
    text += link.stream.track;
  }
  if (link.stream.role != TrackRole::kBoth) {
    text += ' ';
    text += TrackRoleName(link.stream.role);
  }
  if (!link.stream.group.empty()) {
    text += " g";
    text += link.stream.group;
  }
  if (!link.headers.empty()) {
    text += " with ";
    text += link.headers[0].name;
  }
  return text;
}

TablePlaylists Site() {
  TablePlaylists site;
  site.pages["http://h/master.m3u8"] = kMaster;
  site.pages["http://h/hi.m3u8"] = kMedia;
  site.pages["http://h/lo.m3u8"] = kMedia;
  site.pages["http://h/a.m3u8"] = kMedia;
  site.pages["http://h/sample-aes.m3u8"] = "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\ns0.ts\n";
  site.pages["http://h/empty.m3u8"] = "#EXTM3U\n#EXT-X-ENDLIST\n";
  site.pages["http://h/m.mpd"] = kManifest;
  site.pages["http://h/drm.mpd"] =
      R"(<MPD><Period><AdaptationSet contentType="video">
           <ContentProtection schemeIdUri="urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"/>
           <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)";
  site.pages["http://h/page.html"] = "<html></html>";
  return site;
}

TEST(MakeVideoLinks, MakesOneLinkAStreamAndGroupsPictureAndSound) {
  struct Row {
    const char* name;
    const char* json;
    StreamQuality quality;
    std::vector<std::string> links;
    std::vector<std::string> asked;
  };
  const Row rows[] = {
      {"a file",
       R"({"url": "http://h/v.mp4", "protocol": "https", "http_headers": {"Referer": "r"}})",
       StreamQuality::kBest,
       {"http://h/v.mp4 file with Referer"},
       {}},
      {"an HLS media playlist",
       R"({"url": "http://h/hi.m3u8", "protocol": "m3u8_native"})",
       StreamQuality::kBest,
       {"http://h/hi.m3u8 hls"},
       {"http://h/hi.m3u8"}},
      {"an HLS master, picture and sound apart",
       R"({"url": "http://h/master.m3u8", "protocol": "m3u8"})",
       StreamQuality::kBest,
       {"http://h/hi.m3u8 hls video g4", "http://h/a.m3u8 hls audio g4"},
       {"http://h/master.m3u8"}},
      {"an HLS master at 480",
       R"({"url": "http://h/master.m3u8", "protocol": "m3u8"})",
       StreamQuality::k480,
       {"http://h/lo.m3u8 hls video g4", "http://h/a.m3u8 hls audio g4"},
       {"http://h/master.m3u8"}},
      {"a variant chosen alone gets the sound its master gives apart",
       R"({"url": "http://h/lo.m3u8", "protocol": "m3u8_native", "manifest_url": "http://h/master.m3u8"})",
       StreamQuality::kBest,
       {"http://h/lo.m3u8 hls video g4", "http://h/a.m3u8 hls audio g4"},
       {"http://h/lo.m3u8", "http://h/master.m3u8"}},
      {"picture and sound requested apart",
       R"({"http_headers": {"A": "1"}, "requested_formats": [
            {"url": "http://h/lo.m3u8", "protocol": "m3u8_native", "manifest_url": "http://h/master.m3u8",
             "vcodec": "avc1", "acodec": "none"},
            {"url": "http://h/a.m3u8", "protocol": "m3u8_native", "manifest_url": "http://h/master.m3u8",
             "vcodec": "none", "acodec": "mp4a"}]})",
       StreamQuality::kBest,
       {"http://h/lo.m3u8 hls video g4 with A", "http://h/a.m3u8 hls audio g4 with A"},
       {"http://h/lo.m3u8", "http://h/a.m3u8"}},
      {"DASH picture and sound",
       R"({"requested_formats": [
            {"url": "http://h/m.mpd", "manifest_url": "http://h/m.mpd", "protocol": "http_dash_segments",
             "format_id": "0", "vcodec": "avc1", "acodec": "none", "fragments": [{"url": "http://h/x"}]},
            {"url": "http://h/m.mpd", "manifest_url": "http://h/m.mpd", "protocol": "http_dash_segments",
             "format_id": "1", "vcodec": "none", "acodec": "mp4a"}]})",
       StreamQuality::kBest,
       {"http://h/m.mpd dash #0 video g4", "http://h/m.mpd dash #1 audio g4"},
       {"http://h/m.mpd", "http://h/m.mpd"}},
      {"a DASH format id with a prefix",
       R"({"url": "http://h/m.mpd", "manifest_url": "http://h/m.mpd", "protocol": "http_dash_segments",
           "format_id": "dash-v720"})",
       StreamQuality::kBest,
       {"http://h/m.mpd dash #v720 video"},
       {"http://h/m.mpd"}},
      {"a DASH format the manifest does not name",
       R"({"url": "http://h/m.mpd", "protocol": "http_dash_segments", "format_id": "x"})",
       StreamQuality::kBest,
       {"http://h/m.mpd dash"},
       {"http://h/m.mpd"}},
      {"DASH files of one representation each",
       R"({"requested_formats": [
            {"url": "http://h/v.mp4", "manifest_url": "http://h/m.mpd", "protocol": "http", "vcodec": "avc1",
             "acodec": "none"},
            {"url": "http://h/a.m4a", "manifest_url": "http://h/m.mpd", "protocol": "http", "vcodec": "none",
             "acodec": "mp4a"}]})",
       StreamQuality::kBest,
       {"http://h/v.mp4 file video g4", "http://h/a.m4a file audio g4"},
       {}},
      {"a picture without sound is not grouped",
       R"({"url": "http://h/v.mp4", "protocol": "http", "vcodec": "avc1", "acodec": "none"})",
       StreamQuality::kBest,
       {"http://h/v.mp4 file video"},
       {}},
      {"other fragmented formats: each fragment",
       R"({"url": "http://h/ism", "protocol": "ism", "fragments": [{"url": "http://h/f1"}, {"url": "http://h/f2"}]})",
       StreamQuality::kBest,
       {"http://h/f1 file", "http://h/f2 file"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TablePlaylists site = Site();
    const ExtractorAnswer answer = ReadExtractorJson(row.json);
    ASSERT_TRUE(answer.readable);
    const VideoLinks links = MakeVideoLinks(answer.items, row.quality, "4", site, [] { return 5; });
    ASSERT_TRUE(links.ok) << links.reason;
    std::vector<std::string> described;
    for (const AnswerLink& link : links.links) described.push_back(Describe(link));
    EXPECT_EQ(described, row.links);
    EXPECT_EQ(site.asked, row.asked);
  }
}

// Each link says what it holds, as far as the format, playlist or manifest
// tells it.
TEST(MakeVideoLinks, NotesWhatEachLinkHolds) {
  struct Row {
    const char* name;
    const char* json;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"a file with picture, sound, height and size",
       R"({"url": "http://h/v.mp4", "protocol": "https", "vcodec": "avc1", "acodec": "mp4a", "height": 1080,
           "filesize": 13107200})",
       {"画面和声音，1080p，12.5 MB"}},
      {"a file of unknown content with an estimated size",
       R"({"url": "http://h/v.mp4", "protocol": "https", "filesize_approx": 1048576.7})",
       {"约 1.0 MB"}},
      {"a file the extractor says nothing of", R"({"url": "http://h/v.mp4", "protocol": "https"})", {""}},
      {"an HLS master's picture and its sound apart",
       R"({"url": "http://h/master.m3u8", "protocol": "m3u8"})",
       {"仅画面，720p", "仅声音"}},
      {"a DASH track's height from the manifest",
       R"({"url": "http://h/m.mpd", "manifest_url": "http://h/m.mpd", "protocol": "http_dash_segments",
           "format_id": "dash-v720", "filesize": 2048})",
       {"仅画面，720p，2 KB"}},
      {"fragments carry no size",
       R"({"url": "http://h/ism", "protocol": "ism", "vcodec": "avc1", "acodec": "none", "height": 240,
           "filesize": 9999999, "fragments": [{"url": "http://h/f1"}, {"url": "http://h/f2"}]})",
       {"仅画面，240p", "仅画面，240p"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TablePlaylists site = Site();
    const VideoLinks links = MakeVideoLinks(ReadExtractorJson(row.json).items, StreamQuality::kBest, "4", site,
                                            [] { return 5; });
    ASSERT_TRUE(links.ok) << links.reason;
    std::vector<std::string> notes;
    for (const AnswerLink& link : links.links) notes.push_back(link.note);
    EXPECT_EQ(notes, row.notes);
  }
}

TEST(MakeVideoLinks, SaysWhyAVideoCannotBeListed) {
  struct Row {
    const char* name;
    const char* json;
    const char* reason;
    const char* detail;
  };
  const Row rows[] = {
      {"no playlist", R"({"url": "http://h/gone.m3u8", "protocol": "m3u8_native"})", "无法读取 HLS 播放列表",
       "http://h/gone.m3u8"},
      {"a page instead of a playlist", R"({"url": "http://h/page.html", "protocol": "m3u8_native"})",
       "无法读取 HLS 播放列表", "http://h/page.html"},
      {"no segments", R"({"url": "http://h/empty.m3u8", "protocol": "m3u8_native"})", "HLS 播放列表里没有分段",
       "http://h/empty.m3u8"},
      {"sample encryption", R"({"url": "http://h/sample-aes.m3u8", "protocol": "m3u8_native"})",
       "视频受加密保护（SAMPLE-AES），无法下载", ""},
      {"DRM", R"({"url": "http://h/drm.mpd", "protocol": "http_dash_segments", "format_id": "v"})",
       "视频受加密保护（Widevine），无法下载", ""},
      {"no manifest", R"({"url": "http://h/none.mpd", "protocol": "http_dash_segments"})", "无法读取 DASH 清单",
       "http://h/none.mpd"},
      {"a page instead of a manifest", R"({"url": "http://h/page.html", "protocol": "http_dash_segments"})",
       "无法读取 DASH 清单", "http://h/page.html"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TablePlaylists site = Site();
    const VideoLinks links =
        MakeVideoLinks(ReadExtractorJson(row.json).items, StreamQuality::kBest, "1", site, [] { return 5; });
    EXPECT_FALSE(links.ok);
    EXPECT_EQ(links.reason, row.reason);
    EXPECT_EQ(links.detail, row.detail);
    EXPECT_TRUE(links.links.empty());
  }
}

}  // namespace
