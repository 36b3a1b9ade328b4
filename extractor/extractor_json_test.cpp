/*
 * Tests ReadExtractorJson on single videos, flat and nested playlists, header inheritance,
 * fragment addresses, video numbering and refusal of non-object input. It also covers a full
 * answer shaped like a current release and how cookies are limited to each item's addresses.
 */
#include "extractor/extractor_json.h"

#include <gtest/gtest.h>

namespace {

// The items' URLs in order, empty ones included.
std::vector<std::string> Urls(const ExtractorAnswer& answer) {
  std::vector<std::string> urls;
  for (const MediaItem& item : answer.items) urls.push_back(item.url);
  return urls;
}

TEST(ReadExtractorJson, ReadsOneVideo) {
  // The top-level url is taken, not the one under "formats", which is never read.
  const ExtractorAnswer answer = ReadExtractorJson(R"({
    "id": "page-1", "title": "Test \"q\" 视频", "_type": "video",
    "formats": [{"url": "http://h/other.mp4"}],
    "url": "http://h/out.mp4", "protocol": "http",
    "http_headers": {"User-Agent": "UA/1", "Referer": "http://h/page.html", "Bad": 5}
  })");
  EXPECT_TRUE(answer.readable);
  EXPECT_EQ(answer.title, "Test \"q\" 视频");
  ASSERT_EQ(answer.items.size(), 1u);
  EXPECT_EQ(answer.items[0].url, "http://h/out.mp4");
  EXPECT_EQ(answer.items[0].protocol, "http");
  using Headers = HeaderFields;
  // Headers come sorted by name, because nlohmann keeps object keys in that order, and "Bad": 5 is
  // dropped for not being text.
  EXPECT_EQ(answer.items[0].headers, (Headers{{"Referer", "http://h/page.html"}, {"User-Agent", "UA/1"}}));
}

TEST(ReadExtractorJson, ListsEveryPartOfAPlaylistInOrder) {
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> urls;
  };
  // Null entries and entries without a url give no item, and a playlist's items are its leaves in
  // depth-first order. Requested formats replace the entry's own url. An empty playlist, a missing
  // address or a non-text address give no item, yet readable stays true.
  const Case cases[] = {
      {"playlist",
       R"({"_type": "playlist", "title": "P", "entries": [
            {"title": "a", "url": "http://h/1.mp4"}, null, {"title": "b"},
            {"title": "c", "url": "http://h/2.mp4"}, {"url": "http://h/3.mp4"}]})",
       {"http://h/1.mp4", "http://h/2.mp4", "http://h/3.mp4"}},
      {"nested playlists",
       R"({"_type": "playlist", "title": "P", "entries": [
            {"_type": "playlist", "entries": [{"url": "http://h/1"}, {"url": "http://h/2"}]},
            {"url": "http://h/3"}]})",
       {"http://h/1", "http://h/2", "http://h/3"}},
      {"multi video", R"({"_type": "multi_video", "title": "M", "entries": [{"url": "u1"}, {"url": "u2"}]})",
       {"u1", "u2"}},
      {"separate picture and sound",
       R"({"title": "S", "url": "ignored", "requested_formats": [
            {"url": "http://h/v.mp4", "protocol": "https"}, {"url": "http://h/a.m4a", "protocol": "https"}]})",
       {"http://h/v.mp4", "http://h/a.m4a"}},
      {"empty playlist", R"({"_type": "playlist", "title": "E", "entries": []})", {}},
      {"no address", R"({"title": "N"})", {}},
      {"address of the wrong type", R"({"title": "N", "url": 5})", {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ExtractorAnswer answer = ReadExtractorJson(row.json);
    EXPECT_TRUE(answer.readable);
    EXPECT_EQ(Urls(answer), row.urls);
  }
}

TEST(ReadExtractorJson, TakesHeadersFromTheVideoForItsRequestedFormats) {
  // The first format has its own headers and gets only B; the second has none and gets the video's
  // A.
  const ExtractorAnswer answer = ReadExtractorJson(R"({"title": "S",
      "http_headers": {"A": "1"},
      "requested_formats": [{"url": "v", "http_headers": {"B": "2"}}, {"url": "a"}]})");
  ASSERT_EQ(answer.items.size(), 2u);
  EXPECT_EQ(answer.items[0].headers.at(0).name, "B");
  EXPECT_EQ(answer.items[1].headers.at(0).name, "A");
}

TEST(ReadExtractorJson, ListsTheFragmentsOfAFragmentedStream) {
  // The {} fragment has neither url nor path and is left out. Paths are joined to
  // fragment_base_url, and a url is kept as it is.
  const ExtractorAnswer answer = ReadExtractorJson(R"({"title": "D", "url": "http://h/manifest.mpd",
      "protocol": "http_dash_segments", "fragment_base_url": "http://h/d/",
      "fragments": [{"path": "init.mp4"}, {"path": "1.m4s"}, {"url": "http://other/2.m4s"}, {}]})");
  ASSERT_EQ(answer.items.size(), 1u);
  EXPECT_EQ(answer.items[0].fragments,
            (std::vector<std::string>{"http://h/d/init.mp4", "http://h/d/1.m4s", "http://other/2.m4s"}));
}

TEST(ReadExtractorJson, ReadsWhatAStreamNeedsAndWhichVideoEachFormatIsOf) {
  // A null entry uses no video number, so the last entry is video 1, while both requested formats
  // share video 0.
  const ExtractorAnswer answer = ReadExtractorJson(R"({"_type": "playlist", "entries": [
      {"requested_formats": [
        {"url": "http://h/m.mpd", "manifest_url": "http://h/m.mpd", "protocol": "http_dash_segments",
         "format_id": "v1", "vcodec": "avc1.64001f", "acodec": "none"},
        {"url": "http://h/m.mpd", "format_id": "a1", "vcodec": "none", "acodec": "mp4a.40.2"}]},
      null,
      {"url": "http://h/2.mp4"}]})");
  ASSERT_EQ(answer.items.size(), 3u);
  EXPECT_EQ(answer.items[0].manifestUrl, "http://h/m.mpd");
  EXPECT_EQ(answer.items[0].formatId, "v1");
  EXPECT_EQ(answer.items[0].vcodec, "avc1.64001f");
  EXPECT_EQ(answer.items[0].acodec, "none");
  // The audio format gives no manifest_url and inherits none from its sibling.
  EXPECT_EQ(answer.items[1].manifestUrl, "");
  EXPECT_EQ(answer.items[0].video, 0);
  EXPECT_EQ(answer.items[1].video, 0);
  EXPECT_EQ(answer.items[2].video, 1) << "a null entry is no video";
}

TEST(ReadExtractorJson, RefusesGarbage) {
  // Each input is unparsable, not an object, or followed by trailing text; every one gives
  // readable false with no exception.
  const char* cases[] = {"", "null", "[1, 2]", "{\"title\": ", "not json at all", "\"string\"", "{\"a\":1} trailing"};
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(ReadExtractorJson(json).readable);
  }
}

}  // namespace

// What a current release prints with -J for a playlist of three videos: a
// video whose picture and sound come apart (each with its own "cookies",
// the site's cookie scoped to its domain), an HLS stream and a DASH stream
// given by its fragments. Cookies are no longer in "http_headers".
constexpr char kCurrentShapedAnswer[] = R"({
  "_type": "playlist", "id": "list", "title": "Current",
  "entries": [
    {"id": "v1", "title": "One", "ext": "mp4", "format_id": "137+140", "width": 1920, "height": 1080,
     "vcodec": "avc1.640028", "acodec": "mp4a.40.2", "protocol": "https+https",
     "http_headers": {"User-Agent": "UA/2", "Accept": "*/*", "Sec-Fetch-Mode": "navigate"},
     "requested_formats": [
       {"format_id": "137", "url": "https://rr1.media.example.com/play?itag=137", "protocol": "https",
        "ext": "mp4", "vcodec": "avc1.640028", "acodec": "none", "width": 1920, "height": 1080,
        "http_headers": {"User-Agent": "UA/2"},
        "cookies": "site=s1; Domain=.example.com; Path=/; Secure; Expires=4102444800; other=o1; Domain=.other.test; Path=/"},
       {"format_id": "140", "url": "https://audio.other.test/a.m4a", "protocol": "https",
        "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "width": null, "height": null,
        "http_headers": {"User-Agent": "UA/2"},
        "cookies": "site=s1; Domain=.example.com; Path=/; Secure; Expires=4102444800"}
     ],
     "formats": [{"format_id": "18", "url": "https://rr1.media.example.com/play?itag=18"}]},
    {"id": "v2", "title": "Two", "format_id": "hls-720", "ext": "mp4", "width": 1280, "height": 720,
     "vcodec": "avc1.4d401f", "acodec": "mp4a.40.2", "protocol": "m3u8_native",
     "url": "https://live.example.com/v2/720.m3u8", "manifest_url": "https://live.example.com/v2/master.m3u8",
     "http_headers": {"User-Agent": "UA/2", "Referer": "https://www.example.com/"},
     "cookies": "tok=t2; Domain=live.example.com; Path=/v2; expired=x; Domain=live.example.com; Expires=1000",
     "fragments": [{"url": "https://live.example.com/v2/s1.ts"}]},
    {"id": "v3", "title": "Three", "format_id": "dash-a", "ext": "webm", "vcodec": "vp9", "acodec": "opus",
     "width": 640, "height": 360, "protocol": "http_dash_segments",
     "url": "https://dash.example.com/v3/manifest.mpd", "manifest_url": "https://dash.example.com/v3/manifest.mpd",
     "fragment_base_url": "https://dash.example.com/v3/",
     "fragments": [{"path": "init.webm"}, {"path": "seg-1.webm"}, {"url": "https://elsewhere.test/seg-2.webm"}],
     "http_headers": {"User-Agent": "UA/2"},
     "cookies": "d=3; Domain=.example.com; Path=/; own=4"}
  ]})";

TEST(ReadExtractorJson, ReadsEveryFieldTheRowsNeedFromACurrentRelease) {
  const ExtractorAnswer answer = ReadExtractorJson(kCurrentShapedAnswer);
  ASSERT_TRUE(answer.readable);
  EXPECT_EQ(answer.title, "Current");
  // The HLS entry keeps no fragments because its protocol starts with m3u8, and its cookie with
  // Expires=1000 is left out. The DASH entry lists three fragments, and the one on elsewhere.test
  // keeps d and own off its row.
  const struct {
    const char* name;
    std::string url;
    std::string protocol;
    std::string manifestUrl;
    std::size_t fragments;
    std::string formatId;
    std::string ext;
    std::string vcodec;
    std::string acodec;
    int width;
    int height;
    int video;
    HeaderFields headers;
  } rows[] = {
      {"picture: its own cookies, only the site's on the site's host",
       "https://rr1.media.example.com/play?itag=137", "https", "", 0, "137", "mp4", "avc1.640028", "none", 1920,
       1080, 0, {{"User-Agent", "UA/2"}, {"Cookie", "site=s1"}}},
      {"sound on another host: the site's cookie is not sent there", "https://audio.other.test/a.m4a", "https", "",
       0, "140", "m4a", "none", "mp4a.40.2", 0, 0, 0, {{"User-Agent", "UA/2"}}},
      {"HLS: the video's cookies under their path, the expired one left out",
       "https://live.example.com/v2/720.m3u8", "m3u8_native", "https://live.example.com/v2/master.m3u8", 0,
       "hls-720", "mp4", "avc1.4d401f", "mp4a.40.2", 1280, 720, 1,
       {{"Referer", "https://www.example.com/"}, {"User-Agent", "UA/2"}, {"Cookie", "tok=t2"}}},
      {"DASH fragments: a fragment on another host keeps every cookie off the row",
       "https://dash.example.com/v3/manifest.mpd", "http_dash_segments", "https://dash.example.com/v3/manifest.mpd",
       3, "dash-a", "webm", "vp9", "opus", 640, 360, 2, {{"User-Agent", "UA/2"}}},
  };
  // Four items: the two requested formats of the first video, then one each for the HLS and DASH
  // entries.
  ASSERT_EQ(answer.items.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const MediaItem& item = answer.items[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(item.url, row.url);
    EXPECT_EQ(item.protocol, row.protocol);
    EXPECT_EQ(item.manifestUrl, row.manifestUrl);
    EXPECT_EQ(item.fragments.size(), row.fragments);
    EXPECT_EQ(item.formatId, row.formatId);
    EXPECT_EQ(item.ext, row.ext);
    EXPECT_EQ(item.vcodec, row.vcodec);
    EXPECT_EQ(item.acodec, row.acodec);
    EXPECT_EQ(item.width, row.width);
    EXPECT_EQ(item.height, row.height);
    EXPECT_EQ(item.video, row.video);
    EXPECT_EQ(item.headers, row.headers);
  }
}

// The rows check the fallback to the video's cookies, the host rule for cookies without a Domain,
// extending an existing Cookie header, a host-only cookie on an address with a port, and a cookies
// field that is not text.
TEST(ReadExtractorJson, CookiesOfTheVideoGoToItsRequestedFormatsOnItsOwnHost) {
  const struct {
    const char* name;
    std::string json;
    std::vector<HeaderFields> headers;
  } cases[] = {
      {"the video's cookies for a format without its own",
       R"({"url": "https://a.example.com/v", "cookies": "k=1; Domain=a.example.com", "requested_formats": [
            {"url": "https://a.example.com/p"}, {"url": "https://b.example.com/s"}]})",
       {{{"Cookie", "k=1"}}, {}}},
      {"a cookie without Domain belongs to the video's own address",
       R"({"url": "https://a.example.com/v", "cookies": "k=1", "requested_formats": [
            {"url": "https://a.example.com/p"}, {"url": "https://b.example.com/s"}]})",
       {{{"Cookie", "k=1"}}, {}}},
      {"a Cookie header of an older release is kept, the field added",
       R"({"url": "https://a.example.com/v", "http_headers": {"Cookie": "old=0"}, "cookies": "k=1; Domain=example.com"})",
       {{{"Cookie", "old=0; k=1"}}}},
      {"as release 2026.08.19 wrote it for a page that set a host-only cookie",
       R"({"_type": "video", "url": "http://127.0.0.1:47999/v.mp4", "protocol": "http", "format_id": "0",
           "ext": "mp4", "vcodec": null, "acodec": null, "width": null, "height": null,
           "cookies": "sid=abc123; Domain=127.0.0.1; Path=/",
           "http_headers": {"User-Agent": "UA/3", "Referer": "http://127.0.0.1:47999/page"}})",
       {{{"Referer", "http://127.0.0.1:47999/page"}, {"User-Agent", "UA/3"}, {"Cookie", "sid=abc123"}}}},
      {"a cookies field that is not text is ignored",
       R"({"url": "https://a.example.com/v", "cookies": {"k": "1"}})", {{}}},
  };
  // In the first row, b.example.com lies outside Domain a.example.com, so the second format gets
  // no header. In the second, k=1 has no Domain and belongs to a.example.com, the video's host. In
  // the last, the object field reads as empty, leaving one item with no headers.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const ExtractorAnswer answer = ReadExtractorJson(row.json);
    // There is one expected header list per item.
    ASSERT_EQ(answer.items.size(), row.headers.size());
    for (std::size_t i = 0; i < row.headers.size(); ++i) EXPECT_EQ(answer.items[i].headers, row.headers[i]);
  }
}
