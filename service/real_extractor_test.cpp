// The service with the real extractor (yt-dlp) against pages served on
// loopback, and polvane-links asking it. Needs yt-dlp and ffmpeg: without
// them these tests fail.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "analysis/address_rows.h"
#include "service/parse_service.h"
#include "service/service_server.h"
#include "service/test_media_site.h"
#include "streams/test_stream_site.h"
#include "testing/child_process.h"

namespace {

// Percent-encodes every byte, plain ASCII included; for example ":" becomes "%3A", high hex digit
// first, then low.
std::string Encoded(const std::string& address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char byte : address) {
    encoded += '%';
    encoded += kDigits[byte >> 4];
    encoded += kDigits[byte & 15];
  }
  return encoded;
}

// GET of an absolute http://127.0.0.1 address; the body, or "" on failure.
std::string Download(const std::string& address, int* status = nullptr) {
  const std::size_t pathStart = address.find('/', 7);
  httplib::Client client(address.substr(0, pathStart));
  client.set_read_timeout(60, 0);
  const httplib::Result result = client.Get(address.substr(pathStart));
  // A failed request, with no response at all, reports status -1 and an empty body.
  if (status != nullptr) *status = result ? result->status : -1;
  return result ? result->body : std::string();
}

// A service in this process with the real extractor, on a free port.
class RealService {
 public:
  // The members are declared in the order they depend on each other: service_ uses playlists_, and
  // server_ uses service_.
  RealService() : service_(Settings(), playlists_), server_(service_) {
    // The serving thread starts only when Bind succeeds; the destructor's joinable check covers
    // the other case.
    if (server_.Bind("127.0.0.1", 0)) thread_ = std::thread([this] { server_.Run(); });
  }
  // Stop is called before join so that Run returns and the thread can end.
  ~RealService() {
    server_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::string Ask(const std::string& address) {
    return Download(base() + "/parse.php?flag=&format=&kw=" + Encoded(address));
  }

 private:
  static ParseServiceSettings Settings() {
    ParseServiceSettings settings;
    settings.extraction.timeLimitSeconds = 40;
    // The pages are on loopback, as for the service the program starts.
    settings.allowPrivateTargets = true;
    return settings;
  }
  FetchPlaylistSource playlists_;
  ParseService service_;
  ServiceServer server_;
  std::thread thread_;
};

class RealExtractor : public testing::Test {
 protected:
  // One media site serves the whole suite; each test still gets its own RealService, because
  // service_ is a fixture member.
  static void SetUpTestSuite() { site_ = new MediaSite(); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  // A site that failed to start fails each test at once, with the site's error.
  void SetUp() override { ASSERT_TRUE(site_->ready()) << site_->error(); }

  static MediaSite* site_;
  RealService service_;
};

MediaSite* RealExtractor::site_ = nullptr;

TEST_F(RealExtractor, FindsTheVideoOfAPageWithAVideoTag) {
  const std::string page = service_.Ask(site_->base() + MediaSite::kVideoPage);
  const PageRows rows = ExtractRows(page);
  ASSERT_EQ(rows.rows.size(), 1u) << page;
  EXPECT_EQ(rows.rows[0].address, site_->base() + MediaSite::kClip);
  EXPECT_NE(rows.title.find(MediaSite::kVideoPageTitle), std::string::npos) << rows.title;
  // The row link must open in a new window and carry a data-headers attribute.
  EXPECT_NE(page.find("target=\"_blank\" data-headers=\""), std::string::npos);
  // The listed address must download the very bytes of the site's clip.
  EXPECT_EQ(Download(rows.rows[0].address), site_->File(MediaSite::kClip));
}

TEST_F(RealExtractor, ListsADirectMp4Address) {
  const PageRows rows = ExtractRows(service_.Ask(site_->base() + MediaSite::kClip));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].address, site_->base() + MediaSite::kClip);
  EXPECT_EQ(Download(rows.rows[0].address), site_->File(MediaSite::kClip));
}

TEST_F(RealExtractor, ListsAnHlsStreamAsOneRow) {
  const std::string page = service_.Ask(site_->base() + MediaSite::kPlaylist);
  const PageRows rows = ExtractRows(page);
  ASSERT_EQ(rows.rows.size(), 1u) << page;
  EXPECT_EQ(rows.rows[0].address, site_->base() + MediaSite::kPlaylist);
  EXPECT_EQ(rows.rows[0].stream.kind, StreamKind::kHls);
  // An HLS row is marked in the page by its data-stream attribute.
  EXPECT_NE(page.find(" data-stream=\"hls\">"), std::string::npos);
}

// Each stream form as one row (or a picture row and a sound row of one
// group), with the attributes a downloader needs to fetch it.
TEST(RealExtractorStreams, ListsEachStreamFormAsItsRows) {
  StreamSite site;
  ASSERT_TRUE(site.ready()) << site.error();
  RealService service;
  // Each expected row is described as its path after the site's base, then its kind, then only the
  // parts present: "#track", the role unless it is both, and "g" before the group.
  struct Row {
    const char* name;
    const char* path;
    std::vector<std::string> rows;  // address path, kind, track, role, group
  };
  const Row rows[] = {
      {"HLS MPEG-TS", StreamSite::kHlsTs, {"/ts/index.m3u8 hls"}},
      {"HLS AES-128", StreamSite::kHlsAes, {"/aes/index.m3u8 hls"}},
      {"HLS fMP4", StreamSite::kHlsFmp4, {"/fmp4/index.m3u8 hls"}},
      {"HLS master, picture and sound apart", StreamSite::kHlsMaster,
       {"/master/p0.m3u8 hls video g1", "/master/p1.m3u8 hls audio g1"}},
      {"DASH, picture and sound apart", StreamSite::kDashTemplate,
       {"/dash/m.mpd dash #0 video g1", "/dash/m.mpd dash #1 audio g1"}},
      {"DASH, a whole file each", StreamSite::kDashFiles,
       {"/dashfiles/m-stream0.mp4 file video g1", "/dashfiles/m-stream1.mp4 file audio g1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page = service.Ask(site.Address(row.path));
    std::vector<std::string> described;
    for (const AddressRow& found : ExtractRows(page).rows) {
      // Cutting off the site's base leaves a path such as "/master/p0.m3u8", comparable across
      // runs on any port.
      std::string text = found.address.substr(site.Address("").size());
      text += found.stream.kind == StreamKind::kHls ? " hls" : found.stream.kind == StreamKind::kDash ? " dash" : " file";
      if (!found.stream.track.empty()) {
        text += " #";
        text += found.stream.track;
      }
      // A row that carries picture and sound together gets no role word; a master's separate
      // tracks read, for example, "/master/p0.m3u8 hls video g1".
      if (found.stream.role != TrackRole::kBoth) {
        text += ' ';
        text += TrackRoleName(found.stream.role);
      }
      if (!found.stream.group.empty()) {
        text += " g";
        text += found.stream.group;
      }
      described.push_back(text);
    }
    EXPECT_EQ(described, row.rows) << page;
  }
}

TEST_F(RealExtractor, SaysWhyWhenAPageHasNoVideo) {
  const PageRows rows = ExtractRows(service_.Ask(site_->base() + MediaSite::kEmptyPage));
  EXPECT_TRUE(rows.rows.empty());
  // "不支持这个网页：" in GBK, then yt-dlp's own error.
  EXPECT_EQ(rows.title.rfind("\xB2\xBB\xD6\xA7\xB3\xD6\xD5\xE2\xB8\xF6\xCD\xF8\xD2\xB3\xA3\xBA", 0), 0u) << rows.title;
  EXPECT_NE(rows.title.find("Unsupported URL"), std::string::npos) << rows.title;
}

ChildRun RunLinks(const std::vector<std::string>& arguments) {
  // The command is the tool's path followed by the given arguments.
  std::vector<std::string> command = {POLVANE_LINKS_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command);
}

TEST_F(RealExtractor, PolvaneLinksListsTheRowsEndToEnd) {
  const ChildRun video = RunLinks({"--service", service_.base(), site_->base() + MediaSite::kVideoPage});
  EXPECT_EQ(video.exitCode, 0);
  const std::string prefix = "1\t";
  // The output must begin with row number 1 and a tab; the address is whatever follows the last
  // tab on the line.
  ASSERT_EQ(video.out.rfind(prefix, 0), 0u) << video.out;
  const std::string address = video.out.substr(video.out.rfind('\t') + 1);
  EXPECT_EQ(address, site_->base() + MediaSite::kClip + "\n");
  EXPECT_EQ(Download(site_->base() + MediaSite::kClip), site_->File(MediaSite::kClip));

  const ChildRun hls = RunLinks({"--service", service_.base(), site_->base() + MediaSite::kPlaylist});
  EXPECT_EQ(hls.exitCode, 0);
  EXPECT_EQ(hls.out.substr(hls.out.rfind('\t') + 1), site_->base() + MediaSite::kPlaylist + "\n")
      << "a stream is one row: its playlist";

  const ChildRun none = RunLinks({"--service", service_.base(), site_->base() + MediaSite::kEmptyPage});
  // A page without video makes the tool exit with status 1.
  EXPECT_EQ(none.exitCode, 1);
}

}  // namespace
