#include "extractor/extractor_json.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Urls(const ExtractorAnswer& answer) {
  std::vector<std::string> urls;
  for (const MediaItem& item : answer.items) urls.push_back(item.url);
  return urls;
}

TEST(ReadExtractorJson, ReadsOneVideo) {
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
  EXPECT_EQ(answer.items[0].headers, (Headers{{"Referer", "http://h/page.html"}, {"User-Agent", "UA/1"}}));
}

TEST(ReadExtractorJson, ListsEveryPartOfAPlaylistInOrder) {
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> urls;
  };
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
  const ExtractorAnswer answer = ReadExtractorJson(R"({"title": "S",
      "http_headers": {"A": "1"},
      "requested_formats": [{"url": "v", "http_headers": {"B": "2"}}, {"url": "a"}]})");
  ASSERT_EQ(answer.items.size(), 2u);
  EXPECT_EQ(answer.items[0].headers.at(0).name, "B");
  EXPECT_EQ(answer.items[1].headers.at(0).name, "A");
}

TEST(ReadExtractorJson, ListsTheFragmentsOfAFragmentedStream) {
  const ExtractorAnswer answer = ReadExtractorJson(R"({"title": "D", "url": "http://h/manifest.mpd",
      "protocol": "http_dash_segments", "fragment_base_url": "http://h/d/",
      "fragments": [{"path": "init.mp4"}, {"path": "1.m4s"}, {"url": "http://other/2.m4s"}, {}]})");
  ASSERT_EQ(answer.items.size(), 1u);
  EXPECT_EQ(answer.items[0].fragments,
            (std::vector<std::string>{"http://h/d/init.mp4", "http://h/d/1.m4s", "http://other/2.m4s"}));
}

TEST(ReadExtractorJson, ReadsWhatAStreamNeedsAndWhichVideoEachFormatIsOf) {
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
  EXPECT_EQ(answer.items[1].manifestUrl, "");
  EXPECT_EQ(answer.items[0].video, 0);
  EXPECT_EQ(answer.items[1].video, 0);
  EXPECT_EQ(answer.items[2].video, 1) << "a null entry is no video";
}

TEST(ReadExtractorJson, RefusesGarbage) {
  const char* cases[] = {"", "null", "[1, 2]", "{\"title\": ", "not json at all", "\"string\"", "{\"a\":1} trailing"};
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(ReadExtractorJson(json).readable);
  }
}

}  // namespace
