// The service's answers with a stand-in extractor: a small script written by
// each test, which records its arguments in a log file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "analysis/address_rows.h"
#include "service/parse_service.h"
#include "service/test_extractor.h"
#include "service/test_playlists.h"
#include "testing/test_folder.h"
#include "text/gbk_literal.h"

namespace {

// The served page alongside the title and rows ExtractRows reads back from it.
struct Served {
  PageRows rows;
  std::string page;
};

// Each call builds its own ParseService, so no answer is cached between calls; the 1 MiB default
// output limit is what the 3,000,000-byte case in the failure test exceeds.
Served Ask(const FakeExtractor& extractor, const std::string& address, TablePlaylists* playlists = nullptr,
           int timeLimitSeconds = 20, std::size_t maxOutput = 1 << 20) {
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  settings.extraction.timeLimitSeconds = timeLimitSeconds;
  settings.extraction.maxOutputBytes = maxOutput;
  ParseService service(settings, playlists ? *playlists : none);
  Served served;
  served.page = service.Answer(Target(address));
  // ExtractRows parses the GBK page back into a title and rows.
  served.rows = ExtractRows(served.page);
  return served;
}

std::vector<std::string> Addresses(const PageRows& rows) {
  std::vector<std::string> addresses;
  for (const AddressRow& row : rows.rows) addresses.push_back(row.address);
  return addresses;
}

// rfind from position 0 can only match at the start, so it never searches later positions of the
// text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(ParseService, ListsTheVideoWithItsTitleAndHeaders) {
  FakeExtractor extractor(Printing(R"({"title": "演示 video", "url": "http://h/v.mp4", "protocol": "http",
      "http_headers": {"Referer": "http://h/page"}})"));
  const Served served = Ask(extractor, "http://h/page");
  EXPECT_EQ(served.rows.title, Gbk("演示 video"));
  EXPECT_EQ(Addresses(served.rows), std::vector<std::string>{"http://h/v.mp4"});
  // Headers travel percent-encoded in data-headers, one "Name: value" line each, ending in %0A.
  EXPECT_NE(served.page.find("target=\"_blank\" data-headers=\"Referer%3A%20http%3A%2F%2Fh%2Fpage%0A\">"),
            std::string::npos);
  ASSERT_EQ(extractor.starts().size(), 1u);
  // starts() holds each run's arguments without the program name, each followed by "|"; an empty
  // format gives the selector bv*+ba/b, and the 20 s limit gives a 15 s socket timeout.
  EXPECT_EQ(extractor.starts()[0],
            "--no-config|--no-warnings|-J|-f|bv*+ba/b|--socket-timeout|15|--|http://h/page|");
}

TEST(ParseService, PassesTheChosenFormatAndTheAddressInUtf8) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://h/v.mp4"})"));
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  ParseService service(settings, none);
  // The format arrives percent-encoded and the address in GBK; the extractor gets "bv+ba/b" and
  // the address in UTF-8.
  ExtractRows(service.Answer(Target(Gbk("http://h/视频"), "bv%2Bba%2Fb")));
  ASSERT_EQ(extractor.starts().size(), 1u);
  EXPECT_EQ(extractor.starts()[0],
            "--no-config|--no-warnings|-J|-f|bv+ba/b|--socket-timeout|15|--|http://h/视频|");
  // Decoded to "b --exec x", whose spaces FormatAccepted refuses, so the answer has no rows and no
  // run is started.
  const PageRows refused = ExtractRows(service.Answer(Target("http://h/x", "b%20--exec%20x")));
  EXPECT_TRUE(refused.rows.empty());
  EXPECT_EQ(extractor.starts().size(), 1u);
  ExtractRows(service.Answer(Target("http://h/x", "720")));
  ASSERT_EQ(extractor.starts().size(), 2u);
  EXPECT_EQ(extractor.starts()[1],
            "--no-config|--no-warnings|-J|-f|bv*[height<=720]+ba/b[height<=720]/wv*+ba/w|--socket-timeout|15|--|"
            "http://h/x|")
      << "a quality word becomes a selector";
}

// Entries come out in the order of the playlist's entries array, one row each.
TEST(ParseService, ListsEveryPartOfAPlaylistInOrder) {
  FakeExtractor extractor(Printing(R"({"_type": "playlist", "title": "合集", "entries": [
      {"title": "1", "url": "http://h/1.mp4"}, {"title": "2", "url": "http://h/2.mp4"},
      {"title": "3", "url": "http://h/3.mp4"}]})"));
  const Served served = Ask(extractor, "http://h/list");
  EXPECT_EQ(served.rows.title, Gbk("合集"));
  EXPECT_EQ(Addresses(served.rows),
            (std::vector<std::string>{"http://h/1.mp4", "http://h/2.mp4", "http://h/3.mp4"}));
}

TEST(ParseService, ListsAnHlsStreamAsOneRowOfTheChosenVariant) {
  FakeExtractor extractor(Printing(R"({"title": "live", "url": "http://h/hls/master.m3u8", "protocol": "m3u8_native"})"));
  TablePlaylists playlists;
  // Of the two variants, the one with BANDWIDTH=900 is chosen, and its relative path is resolved
  // against the master's folder.
  playlists.pages["http://h/hls/master.m3u8"] =
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900\nhigh/index.m3u8\n";
  playlists.pages["http://h/hls/high/index.m3u8"] =
      "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXTINF:1,\ns1.ts\n#EXTINF:1,\n/abs/s2.ts\n#EXT-X-ENDLIST\n";
  const Served served = Ask(extractor, "http://h/page", &playlists);
  EXPECT_EQ(Addresses(served.rows), (std::vector<std::string>{"http://h/hls/high/index.m3u8"}));
  ASSERT_EQ(served.rows.rows.size(), 1u);
  EXPECT_EQ(served.rows.rows[0].stream.kind, StreamKind::kHls);
  EXPECT_NE(served.page.find("target=\"_blank\" data-stream=\"hls\">"), std::string::npos);
  // Only the master is fetched: the row names the chosen variant, and the variant's own page is
  // not asked for even though the table holds it.
  EXPECT_EQ(playlists.asked, (std::vector<std::string>{"http://h/hls/master.m3u8"}));
}

TEST(ParseService, TitlesAndLinksCannotBreakTheAnswer) {
  FakeExtractor extractor(Printing(R"({"title": "a \"quoted\" \\ back\nslash \u2603 \ud83d\ude00 标题",
      "entries": [{"url": "http://h/a\"b.mp4?x=<1>"}, {"url": "http://h/\" target=\"_blank\""}]})"));
  const Served served = Ask(extractor, "http://h/page");
  // Double quotes become apostrophes, the backslash a slash and the newline a space, while the
  // snowman and the emoji, which GBK lacks, become one question mark each.
  EXPECT_EQ(served.rows.title, Gbk("a 'quoted' / back slash ? ? 标题"));
  EXPECT_EQ(Addresses(served.rows),
            (std::vector<std::string>{"http://h/a%22b.mp4?x=%3C1%3E", "http://h/%22%20target=%22_blank%22"}));
}

TEST(ParseService, SaysWhyInTheTitleWhenTheExtractorFails) {
  // Three million bytes of output, well over the 1 MiB limit Ask sets, so the run ends as
  // kOutputTooLarge.
  const std::string bigOutput = "head -c 3000000 /dev/zero | tr '\\0' 'x'\n";
  struct Case {
    const char* name;
    std::string body;
    std::string titleStart;  // UTF-8
    std::string titleEnd;    // UTF-8
  };
  // Each title must start with the reason and end with the extractor's last error line. Where
  // there is none (garbage, huge output, no video), the title ends with the reason itself, so both
  // ends come from it.
  const Case cases[] = {
      {"error exit", "echo 'WARNING: w' >&2\necho 'ERROR: [generic] Unable to download webpage' >&2\nexit 1\n",
       "解析失败：", "ERROR: [generic] Unable to download webpage"},
      {"unsupported", "echo 'ERROR: Unsupported URL: http://h/page' >&2\nexit 1\n", "不支持这个网页：",
       "ERROR: Unsupported URL: http://h/page"},
      {"garbage", "echo 'this is not json {'\n", "解析程序的输出无法读取", "输出无法读取"},
      {"crash", "echo 'Segmentation fault' >&2\nkill -SEGV $$\n", "解析程序异常结束", "Segmentation fault"},
      {"huge output", bigOutput, "解析程序的输出太大", "输出太大"},
      {"no video", Printing(R"({"_type": "playlist", "title": "x", "entries": []})"), "没有找到视频",
       "没有找到视频"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FakeExtractor extractor(row.body);
    const Served served = Ask(extractor, "http://h/page");
    // No failure page may carry any link.
    EXPECT_TRUE(served.rows.links.Count() == 0);
    EXPECT_TRUE(StartsWith(served.rows.title, Gbk(row.titleStart))) << served.page;
    const std::string end = Gbk(row.titleEnd);
    // Compares the title's tail; min keeps substr in range when the title is shorter than the
    // expected end.
    EXPECT_EQ(served.rows.title.substr(served.rows.title.size() - std::min(end.size(), served.rows.title.size())), end);
  }
}

TEST(ParseService, GivesUpOnASlowExtractorAtTheTimeLimit) {
  // exec makes sleep the extractor's own process; the stderr line printed first becomes the
  // title's detail.
  FakeExtractor extractor("echo 'downloading webpage' >&2\nexec sleep 300\n");
  const Served served = Ask(extractor, "http://h/page", nullptr, 1);
  EXPECT_TRUE(served.rows.rows.empty());
  // With a 1 s limit the title names 1 second, then the last stderr line.
  EXPECT_EQ(served.rows.title, Gbk("解析超时（1 秒）：downloading webpage"));
}

TEST(ParseService, SaysHowToInstallAMissingExtractor) {
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  // No such program on the path: the start fails with ENOENT and, with nothing named as missing,
  // the title says to install yt-dlp.
  settings.extraction.extractor = "polvane-test-no-such-extractor";
  ParseService service(settings, none);
  const PageRows rows = ExtractRows(service.Answer(Target("http://h/page")));
  EXPECT_TRUE(rows.rows.empty());
  EXPECT_NE(rows.title.find("apt-get install yt-dlp"), std::string::npos);
  EXPECT_TRUE(StartsWith(rows.title, Gbk("没有安装解析程序")));
}

TEST(ParseService, RefusesAddressesWithoutStartingTheExtractor) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://h/v.mp4"})"));
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  ParseService service(settings, none);
  struct Case {
    const char* name;
    std::string target;
  };
  // File, data and ftp schemes, a missing scheme, a leading dash, a line break, a NUL byte (kept
  // by the explicit length 10), an empty address and a request with no kw parameter must each be
  // refused.
  const Case cases[] = {
      {"file", Target("file:///etc/passwd")},
      {"data", Target("data:text/html,<video src=x>")},
      {"leading dash", Target("--exec=touch /tmp/x")},
      {"line break", Target("http://h/\nx")},
      {"zero byte", Target(std::string("http://h/\0", 10))},
      {"ftp", Target("ftp://h/x")},
      {"no scheme", Target("h/x")},
      {"empty", Target("")},
      {"no kw", "/parse.php?flag=&format="},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const PageRows rows = ExtractRows(service.Answer(row.target));
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_TRUE(StartsWith(rows.title, Gbk("地址被拒绝："))) << rows.title;
  }
  // Refusal happens before the extractor, so none of the nine cases started it.
  EXPECT_TRUE(extractor.starts().empty());
}

TEST(ParseService, AnswersTheSameRequestFromItsCache) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://h/v.mp4"})"));
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  AnswerCache::Clock::time_point now{};
  // The injected clock lets the test move time forward without waiting.
  ParseService service(settings, none, [&] { return now; });
  const std::string first = service.Answer(Target("http://h/page"));
  EXPECT_EQ(service.Answer(Target("http://h/page")), first);
  EXPECT_EQ(extractor.starts().size(), 1u);
  service.Answer(Target("http://h/other"));
  EXPECT_EQ(extractor.starts().size(), 2u);
  // Exactly one cacheLifetime later the entry no longer answers, so the third request runs the
  // extractor again.
  now += settings.cacheLifetime;
  service.Answer(Target("http://h/page"));
  EXPECT_EQ(extractor.starts().size(), 3u);
}

TEST(ParseService, DoesNotKeepFailures) {
  FakeExtractor extractor("echo 'ERROR: try again' >&2\nexit 1\n");
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  ParseService service(settings, none);
  service.Answer(Target("http://h/page"));
  service.Answer(Target("http://h/page"));
  // Both failing requests ran the extractor: a failure page is never served from the cache.
  EXPECT_EQ(extractor.starts().size(), 2u);
}

TEST(ParseService, RefusesPrivateTargetsUnlessAllowed) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://h/v.mp4"})"));
  TablePlaylists none;
  // Maps the two names to fixed addresses and any IP literal to itself; other names resolve to
  // nothing.
  const HostResolver resolve = [](const std::string& host) {
    if (host == "inside.example") return std::vector<IpAddress>{*ParseIpAddress("192.168.1.20")};
    if (host == "public.example") return std::vector<IpAddress>{*ParseIpAddress("93.184.216.34")};
    const std::optional<IpAddress> literal = ParseIpAddress(host);
    return literal ? std::vector<IpAddress>{*literal} : std::vector<IpAddress>{};
  };
  const struct {
    const char* name;
    std::string address;
    bool allowed;
    bool listed;
  } rows[] = {
      {"loopback", "http://127.0.0.1:8080/page", false, false},
      {"loopback allowed", "http://127.0.0.1:8080/page", true, true},
      {"ipv6 loopback", "http://[::1]/page", false, false},
      {"private name", "http://inside.example/page", false, false},
      {"private name allowed", "http://inside.example/page", true, true},
      {"link-local", "http://169.254.169.254/latest", false, false},
      {"unique-local", "http://[fd12::1]/page", false, false},
      {"public", "http://public.example/page", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh service per row, so no cached answer crosses from one row to the next.
    ParseServiceSettings settings;
    settings.extraction.extractor = extractor.path();
    settings.allowPrivateTargets = row.allowed;
    settings.resolve = resolve;
    ParseService service(settings, none);
    const std::size_t startsBefore = extractor.starts().size();
    const PageRows rows = ExtractRows(service.Answer(Target(row.address)));
    EXPECT_EQ(!rows.rows.empty(), row.listed) << rows.title;
    // A listed row means exactly one run; a refused one means none, since refusal comes before the
    // extractor.
    EXPECT_EQ(extractor.starts().size() - startsBefore, row.listed ? 1u : 0u);
    if (!row.listed) {
      EXPECT_TRUE(StartsWith(rows.title, Gbk("地址被拒绝："))) << rows.title;
    }
  }
}

TEST(ParseService, RefusesAPrivatePlaylistOfAPublicPage) {
  FakeExtractor extractor(Printing(R"({"title": "live", "url": "http://10.0.0.5/index.m3u8", "protocol": "m3u8_native"})"));
  TablePlaylists playlists;
  playlists.pages["http://10.0.0.5/index.m3u8"] = "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n";
  ParseServiceSettings settings;
  settings.extraction.extractor = extractor.path();
  // Every name resolves to a public address, so the page address itself is public and the private
  // address belongs only to the stream.
  settings.resolve = [](const std::string&) { return std::vector<IpAddress>{*ParseIpAddress("93.184.216.34")}; };
  ParseService service(settings, playlists);
  const PageRows rows = ExtractRows(service.Answer(Target("http://public.example/page")));
  EXPECT_TRUE(rows.rows.empty());
  // The private playlist is never fetched, even though the table holds it.
  EXPECT_TRUE(playlists.asked.empty());
}

TEST(ParseService, ABoundlessListGivesAShortRefusalThatIsNotKept) {
  // A fragmented format other than HLS and DASH is still listed fragment by fragment.
  std::string fragments;
  // Builds 100,000 fragment objects separated by ", ", with none before the first.
  for (int i = 0; i < 100000; ++i) fragments += (i ? ", " : "") + std::string("{\"path\": \"f-") + std::to_string(i) + "\"}";
  const std::string json = R"({"title": "long", "url": "http://h/long.ism", "protocol": "ism",
      "fragment_base_url": "http://h/", "http_headers": {"Referer": "http://h/page",
      "User-Agent": "Mozilla/5.0 (X11; Linux x86_64) a fairly long agent"}, "fragments": [)" + fragments + "]}";
  FakeExtractor extractor(Printing(json));
  TablePlaylists playlists;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  ParseService service(settings, playlists);
  const std::string page = service.Answer(Target("http://h/page"));
  std::cout << "100,000 fragments (" << json.size() << " bytes of JSON) gave an answer of " << page.size()
            << " bytes\n";
  const PageRows rows = ExtractRows(page);
  EXPECT_TRUE(rows.rows.empty());
  EXPECT_TRUE(StartsWith(rows.title, Gbk("链接太多"))) << rows.title;
  // The refusal names only the bound, so its page stays under 4 KiB however many links there were.
  EXPECT_LT(page.size(), 4096u);

  // Within the link bound but past the byte bound.
  settings.extraction.bounds.maxBytes = 1 << 20;
  // Cuts the JSON just before fragment f-9000, leaving f-0 to f-8999, then closes the fragments
  // array and the object.
  FakeExtractor fewer(Printing(json.substr(0, json.find(", {\"path\": \"f-9000\"")) + "]}"));
  settings.extraction.extractor = fewer.path();
  ParseService smaller(settings, playlists);
  const PageRows large = ExtractRows(smaller.Answer(Target("http://h/page")));
  EXPECT_TRUE(large.rows.empty());
  // These 9000 links stay within the link bound, but their page exceeds the 1 MiB byte bound.
  EXPECT_TRUE(StartsWith(large.title, Gbk("回答太大"))) << large.title;
}

TEST(ParseService, AnHlsStreamOfManySegmentsIsOneShortRow) {
  FakeExtractor extractor(Printing(R"({"title": "long", "url": "http://h/long.m3u8", "protocol": "m3u8_native",
      "http_headers": {"Referer": "http://h/page"}})"));
  TablePlaylists playlists;
  std::string playlist = "#EXTM3U\n";
  // 100,000 one-second segments in a playlist that ends with EXT-X-ENDLIST.
  for (int i = 0; i < 100000; ++i) playlist += "#EXTINF:1,\nsegment-" + std::to_string(i) + ".ts\n";
  playlists.pages["http://h/long.m3u8"] = playlist + "#EXT-X-ENDLIST\n";
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  ParseService service(settings, playlists);
  const std::string page = service.Answer(Target("http://h/page"));
  const PageRows rows = ExtractRows(page);
  // The stream is one row naming the playlist itself, so the page stays under 4 KiB.
  EXPECT_EQ(Addresses(rows), std::vector<std::string>{"http://h/long.m3u8"});
  EXPECT_LT(page.size(), 4096u);
}

TEST(ParseService, KeepsNoLargeAnswer) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://h/v.mp4"})"));
  TablePlaylists none;
  ParseServiceSettings settings = OwnUsersSettings();
  settings.extraction.extractor = extractor.path();
  // An answer page is longer than 100 bytes, so it is not cached, and the second request runs the
  // extractor again.
  settings.cacheAnswerLimit = 100;
  ParseService service(settings, none);
  service.Answer(Target("http://h/page"));
  service.Answer(Target("http://h/page"));
  EXPECT_EQ(extractor.starts().size(), 2u);
}

}  // namespace
