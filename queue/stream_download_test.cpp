#include "queue/stream_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

#include "join/test_media_probe.h"
#include "queue/download_queue.h"
#include "queue/stream_record.h"
#include "queue/stream_units.h"
#include "queue/test_stream_media.h"
#include "streams/stream_planner.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

constexpr double kFrame = 1.0 / 25;
constexpr double kSoundFrame = 1024.0 / 44100;
// Times in milliseconds round.
constexpr double kRounding = 0.001;

QueueOptions QuickOptions() {
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  options.longestRetryDelayMs = 50;
  return options;
}

StreamRequest Request(const std::string& address, StreamKind kind = StreamKind::kHls) {
  return StreamRequest{kind, address, std::string(), StreamQuality::kBest};
}

DownloadItem StreamItem(const std::vector<StreamRequest>& requests, const Path& target, const Text& headers = {}) {
  DownloadItem item;
  item.address = requests.front().address;
  item.headers = headers;
  item.target = target;
  item.streams = requests;
  return item;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// `text` without its lines that start with one of `prefixes`.
std::string WithoutLines(const std::string& text, const std::vector<std::string>& prefixes) {
  std::istringstream lines(text);
  std::string line;
  std::string kept;
  while (std::getline(lines, line)) {
    bool drop = false;
    for (const std::string& prefix : prefixes) drop = drop || line.rfind(prefix, 0) == 0;
    if (!drop) kept += line + "\n";
  }
  return kept;
}

// The bytes of the media files of `folder` (playlists and manifests left
// out); with `server`, only those it was asked for (under /hls/ or /dash/),
// not the test's own references.
std::int64_t MediaBytes(const std::string& folder, const FileServer* server = nullptr) {
  std::int64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool asked =
        server == nullptr || server->RequestCount("/hls/" + name) + server->RequestCount("/dash/" + name) > 0;
    if (asked && name.find(".m3u8") == std::string::npos && name.find(".mpd") == std::string::npos) {
      bytes += static_cast<std::int64_t>(entry.file_size());
    }
  }
  return bytes;
}

// One form of stream, made in the test and served, and what the download
// of it must give.
struct StreamCase {
  std::string name;
  // Makes the media in the folder, serves it, and says what to download.
  std::function<std::vector<StreamRequest>(const std::string& folder, FileServer& server, Text& headers)> arrange;
  // Files (in the media folder) whose decoded pictures, then sound, one
  // after another, the download must show and play.
  std::vector<std::string> pictures;
  std::vector<std::string> sounds;
  std::string failure = {};  // for a stream that is refused: what the failure says; empty: it is downloaded
  double allowedHole = kFrame;
  // The sound reference is pieces laid end to end, whose times jump: it has
  // no span of its own.
  bool soundPieces = false;
  // More to check of the server and the item once done.
  std::function<void(const FileServer&, const ItemProgress&)> also = {};
};

// `names` of `folder`, their bytes one after another, into `output` there:
// a track's init section and segments as the file they make.
void Concatenate(const std::string& folder, const std::vector<std::string>& names, const std::string& output) {
  std::string bytes;
  for (const std::string& name : names) bytes += ReadText(folder + "/" + name);
  WriteText(folder + "/" + output, bytes);
}

// The files of `folder` whose names start with `prefix`, sorted.
std::vector<std::string> Named(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ffmpeg arguments that cut the recording into HLS segments in the folder.
std::vector<std::string> Hls(double seconds, std::vector<std::string> more) {
  return Joined(Joined(TestRecording(seconds), kTestCodecs),
                Joined({"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod"}, more));
}

void Make(const std::string& folder, const std::vector<std::string>& arguments) {
  const ToolRun run = RunFfmpegIn(folder, arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// Encrypts `plain` of `folder` into `encrypted` there with AES-128-CBC under
// `key`, the IV being `sequence` as HLS makes it from a media sequence number.
void EncryptSegment(const std::string& folder, const std::string& plain, const std::string& encrypted,
                    const std::string& key, unsigned long long sequence) {
  std::string hex;
  for (const char c : key) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  char iv[33];
  std::snprintf(iv, sizeof iv, "%032llx", sequence);
  const ToolRun run = RunTool({"openssl", "enc", "-aes-128-cbc", "-K", hex, "-iv", iv, "-in", folder + "/" + plain,
                               "-out", folder + "/" + encrypted});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

std::vector<StreamCase> StreamCases() {
  const auto plainHls = [](const std::string& folder, FileServer& server, Text&) {
    Make(folder, Hls(3, {"-hls_segment_filename", "s%d.ts", "index.m3u8"}));
    return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
  };
  // AES-128 with the key at /hls/key.bin, served like `key`.
  const auto encrypted = [](ServedFile key) {
    return [key](const std::string& folder, FileServer& server, Text&) {
      const std::string keyBytes = DistinctBytes(16);
      WriteText(folder + "/key.bin", keyBytes);
      WriteText(folder + "/key.info", server.base() + "/hls/key.bin\n" + folder + "/key.bin\n");
      Make(folder, Hls(3, {"-hls_key_info_file", "key.info", "-hls_segment_filename", "s%d.ts", "index.m3u8"}));
      // The reference reads the same playlist with the key from the folder
      // (under a name ffmpeg's playlist reader opens).
      WriteText(folder + "/key.ts", keyBytes);
      std::string local = ReadText(folder + "/index.m3u8");
      const std::string remote = server.base() + "/hls/key.bin";
      for (std::size_t at = local.find(remote); at != std::string::npos; at = local.find(remote)) {
        local.replace(at, remote.size(), "key.ts");
      }
      WriteText(folder + "/local.m3u8", local);
      const std::string base = ServeFolder(server, folder, "/hls/");
      ServedFile served = key;
      served.body = keyBytes;
      server.Add("/hls/key.bin", served);
      return std::vector<StreamRequest>{Request(base + "index.m3u8")};
    };
  };
  ServedFile keyWithReferer;
  keyWithReferer.referer = "http://site.example/watch";
  return {
      {"HLS over MPEG-TS", plainHls, {"index.m3u8"}, {"index.m3u8"}},
      {"master playlist with variants: the best is taken",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(3), {"-map", "0:v", "-map", "1:a", "-map", "0:v", "-map", "1:a", "-c:v",
                                                "libx264", "-preset", "veryfast", "-g", "25", "-c:a", "aac", "-s:v:0", "160x120", "-b:v:0",
                                                "100k", "-s:v:1", "320x240", "-b:v:1", "400k", "-shortest", "-f", "hls",
                                                "-hls_time", "1", "-hls_playlist_type", "vod", "-var_stream_map",
                                                "v:0,a:0 v:1,a:1", "-master_pl_name", "master.m3u8",
                                                "-hls_segment_filename", "v%v_%d.ts", "v%v.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "master.m3u8")};
       },
       {"v1.m3u8"},
       {"v1.m3u8"}},
      {"AES-128", encrypted(ServedFile{}), {"local.m3u8"}, {"local.m3u8"}, "", kFrame, false,
       [](const FileServer& server, const ItemProgress&) {
         EXPECT_EQ(server.RequestCount("/hls/key.bin"), 1) << "the key is fetched once";
       }},
      {"AES-128, keys rotated, IVs from a large media sequence",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
                              "-hls_segment_filename", "s%d.m4s", "index.m3u8"}));
         // The first two segments under one key, the third under the next;
         // each IV is the segment's media sequence number, as the playlist
         // names none. The numbers differ in eight bytes from those counted
         // from 0, and each segment starts with its moof box (what comes
         // before it is left out), so a wrong IV garbles a box a player needs.
         constexpr unsigned long long kFirst = 0x0102030405060708ull;
         const std::string keys[2] = {DistinctBytes(16), std::string(DistinctBytes(32), 16)};
         WriteText(folder + "/k0.bin", keys[0]);
         WriteText(folder + "/k1.bin", keys[1]);
         std::string playlist = ReadText(folder + "/index.m3u8");
         playlist.replace(playlist.find("#EXT-X-MEDIA-SEQUENCE:0"), 23,
                          "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(kFirst));
         for (int i = 0; i < 3; ++i) {
           const std::string plain = "s" + std::to_string(i) + ".m4s";
           const std::string fragment = ReadText(folder + "/" + plain);
           WriteText(folder + "/m" + std::to_string(i) + ".m4s", fragment.substr(fragment.find("moof") - 4));
           EncryptSegment(folder, "m" + std::to_string(i) + ".m4s", "e" + std::to_string(i) + ".m4s",
                          keys[i < 2 ? 0 : 1], kFirst + static_cast<unsigned long long>(i));
           const std::size_t at = playlist.find(plain + "\n");
           playlist.replace(at, plain.size(), "e" + std::to_string(i) + ".m4s");
           if (i == 0 || i == 2) {
             playlist.insert(playlist.rfind("#EXTINF", at),
                             "#EXT-X-KEY:METHOD=AES-128,URI=\"k" + std::to_string(i / 2) + ".bin\"\n");
           }
         }
         WriteText(folder + "/rotated.m3u8", playlist);
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "rotated.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"},
       "",
       kFrame,
       false,
       [](const FileServer& server, const ItemProgress&) {
         EXPECT_EQ(server.RequestCount("/hls/k0.bin"), 1);
         EXPECT_EQ(server.RequestCount("/hls/k1.bin"), 1);
         EXPECT_EQ(server.RequestCount("/hls/s0.m4s"), 0) << "only the encrypted segments are fetched";
       }},
      {"a key server that needs the Referer",
       [encrypted, keyWithReferer](const std::string& folder, FileServer& server, Text& headers) {
         headers = "Referer: http://site.example/watch\r\n";
         return encrypted(keyWithReferer)(folder, server, headers);
       },
       {"local.m3u8"},
       {"local.m3u8"}},
      {"a key server that needs the Referer, asked without it", encrypted(keyWithReferer), {}, {},
       "cannot use the stream's key: HTTP 403"},
      {"fMP4 with EXT-X-MAP",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
                              "-hls_segment_filename", "f%d.m4s", "index.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"}},
      {"byte ranges of one MPEG-TS file",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_flags", "single_file", "-hls_segment_filename", "all.ts", "index.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"},
       "",
       kFrame,
       false,
       [](const FileServer& server, const ItemProgress&) {
         EXPECT_EQ(server.RequestCount("/hls/all.ts"), 3) << "one request a range";
         EXPECT_EQ(server.RangeRequestCount("/hls/all.ts"), 3);
       }},
      {"byte ranges of one fMP4 file",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_type", "fmp4", "-hls_flags", "single_file", "-hls_segment_filename",
                              "all.mp4", "index.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"},
       "",
       kFrame,
       false,
       [](const FileServer& server, const ItemProgress&) {
         EXPECT_EQ(server.RequestCount("/hls/all.mp4"), 4) << "one request a range: the map and three segments";
       }},
      {"video-only variants and an audio rendition",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(3), {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-c:a",
                                                "aac", "-shortest", "-f", "hls", "-hls_time", "1",
                                                "-hls_playlist_type", "vod", "-var_stream_map",
                                                "v:0,agroup:sound a:0,agroup:sound,default:yes", "-master_pl_name",
                                                "master.m3u8", "-hls_segment_filename", "p%v_%d.ts", "p%v.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "master.m3u8")};
       },
       {"p0.m3u8"},
       {"p1.m3u8"}},
      {"a master without CODECS whose variant carries its sound",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_filename", "s%d.ts", "index.m3u8"}));
         Make(folder, Joined(TestRecording(3), {"-map", "1:a", "-c:a", "aac", "-f", "hls", "-hls_time", "1",
                                                "-hls_playlist_type", "vod", "-hls_segment_filename", "a%d.ts",
                                                "sound.m3u8"}));
         WriteText(folder + "/master.m3u8",
                   "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"main\",DEFAULT=YES,URI=\"sound.m3u8\"\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\nindex.m3u8\n");
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "master.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"}},
      {"DASH segment templates, picture and sound apart",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(3), {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-c:a",
                                                "aac", "-shortest", "-f", "dash", "-seg_duration", "1",
                                                "-adaptation_sets", "id=0,streams=v id=1,streams=a", "manifest.mpd"}));
         // The references: each representation's init section and segments as one file.
         Concatenate(folder, Joined({"init-stream0.m4s"}, Named(folder, "chunk-stream0-")), "picture.mp4");
         Concatenate(folder, Joined({"init-stream1.m4s"}, Named(folder, "chunk-stream1-")), "sound.mp4");
         return std::vector<StreamRequest>{
             Request(ServeFolder(server, folder, "/dash/") + "manifest.mpd", StreamKind::kDash)};
       },
       {"picture.mp4"},
       {"sound.mp4"}},
      {"DASH ranges of one file per representation",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(3), {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-c:a",
                                                "aac", "-shortest", "-f", "dash", "-single_file", "1", "-seg_duration",
                                                "1", "-adaptation_sets", "id=0,streams=v id=1,streams=a",
                                                "manifest.mpd"}));
         return std::vector<StreamRequest>{
             Request(ServeFolder(server, folder, "/dash/") + "manifest.mpd", StreamKind::kDash)};
       },
       {"manifest-stream0.mp4"},
       {"manifest-stream1.mp4"}},
      {"DASH one whole file per representation",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(3), {"-map", "0:v", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "picture.mp4"}));
         Make(folder, Joined(TestRecording(3), {"-map", "1:a", "-c:a", "aac", "sound.m4a"}));
         WriteText(folder + "/manifest.mpd", R"(<MPD type="static" mediaPresentationDuration="PT3S">
  <Period>
    <AdaptationSet mimeType="video/mp4"><Representation id="v" bandwidth="200000" codecs="avc1.64000b"
      width="160" height="120"><BaseURL>picture.mp4</BaseURL></Representation></AdaptationSet>
    <AdaptationSet mimeType="audio/mp4"><Representation id="a" bandwidth="64000" codecs="mp4a.40.2">
      <BaseURL>sound.m4a</BaseURL></Representation></AdaptationSet>
  </Period>
</MPD>
)");
         return std::vector<StreamRequest>{
             Request(ServeFolder(server, folder, "/dash/") + "manifest.mpd", StreamKind::kDash)};
       },
       {"picture.mp4"},
       {"sound.m4a"}},
      {"an advertisement before the programme, after a discontinuity",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(Joined(TestRecording(1, "160x120", "smptebars"), kTestCodecs),
                             {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                              "ad%d.ts", "advert.m3u8"}));
         Make(folder, Hls(3, {"-hls_segment_filename", "s%d.ts", "programme.m3u8"}));
         const std::string advert = ReadText(folder + "/advert.m3u8");
         const std::string programme = ReadText(folder + "/programme.m3u8");
         const std::string media = WithoutLines(programme, {"#EXTM3U", "#EXT-X-VERSION", "#EXT-X-TARGET",
                                                            "#EXT-X-MEDIA-SEQUENCE", "#EXT-X-PLAYLIST-TYPE"});
         WriteText(folder + "/index.m3u8",
                   WithoutLines(advert, {"#EXT-X-ENDLIST"}) + "#EXT-X-DISCONTINUITY\n" + media);
         std::string all = ReadText(folder + "/ad0.ts");
         for (const char* segment : {"s0.ts", "s1.ts", "s2.ts"}) all += ReadText(folder + "/" + segment);
         WriteText(folder + "/all.ts", all);
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"advert.m3u8", "programme.m3u8"},
       {"all.ts"},
       "",
       kFrame + kSoundFrame,
       true},
      {"segments without an extension, and disguised as pictures",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_filename", "seg%d", "index.m3u8"}));
         std::filesystem::rename(folder + "/seg1", folder + "/seg1.jpg");
         WriteText(folder + "/index.m3u8", [&] {
           std::string text = ReadText(folder + "/index.m3u8");
           text.replace(text.find("seg1\n"), 5, "seg1.jpg\n");
           return text;
         }());
         ServedFile picture;
         picture.contentType = "image/jpeg";
         const std::string base = ServeFolder(server, folder, "/hls/", picture);
         // The reference (ffmpeg's playlist reader opens no such names): the segments as one file.
         Concatenate(folder, {"seg0", "seg1.jpg", "seg2"}, "all.ts");
         return std::vector<StreamRequest>{Request(base + "index.m3u8")};
       },
       {"all.ts"},
       {"all.ts"}},
      {"300 segments",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(TestRecording(12, "64x48"),
                             {"-c:v", "libx264", "-preset", "veryfast", "-g", "1", "-c:a", "aac", "-shortest", "-f", "hls", "-hls_time",
                              "0.04", "-hls_playlist_type", "vod", "-hls_segment_filename", "s%d.ts", "index.m3u8"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"index.m3u8"},
       {"index.m3u8"}},
      {"a segment that fails twice, then arrives",
       [plainHls](const std::string& folder, FileServer& server, Text& headers) {
         std::vector<StreamRequest> requests = plainHls(folder, server, headers);
         ServedFile failing;
         failing.body = ReadText(folder + "/s1.ts");
         failing.failures = 2;
         server.Add("/hls/s1.ts", failing);
         return requests;
       },
       {"index.m3u8"},
       {"index.m3u8"},
       "",
       kFrame,
       false,
       [](const FileServer& server, const ItemProgress& item) {
         EXPECT_EQ(server.RequestCount("/hls/s1.ts"), 3);
         EXPECT_EQ(item.retries, 2);
       }},
      {"a playlist typed VOD without its end tag",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Hls(3, {"-hls_segment_filename", "s%d.ts", "index.m3u8"}));
         const std::string whole = ReadText(folder + "/index.m3u8");
         WriteText(folder + "/whole.m3u8", whole);
         EXPECT_NE(whole.find("#EXT-X-PLAYLIST-TYPE:VOD"), std::string::npos);
         WriteText(folder + "/index.m3u8", WithoutLines(whole, {"#EXT-X-ENDLIST"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {"whole.m3u8"},
       {"whole.m3u8"}},
      {"a live playlist",
       [](const std::string& folder, FileServer& server, Text&) {
         Make(folder, Joined(Joined(TestRecording(3), kTestCodecs),
                             {"-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename", "s%d.ts",
                              "index.m3u8"}));
         WriteText(folder + "/index.m3u8", WithoutLines(ReadText(folder + "/index.m3u8"), {"#EXT-X-ENDLIST"}));
         return std::vector<StreamRequest>{Request(ServeFolder(server, folder, "/hls/") + "index.m3u8")};
       },
       {},
       {},
       "the stream is live (still growing); only finished streams are downloaded"},
      {"a SAMPLE-AES playlist",
       [plainHls](const std::string& folder, FileServer& server, Text& headers) {
         std::vector<StreamRequest> requests = plainHls(folder, server, headers);
         std::string text = ReadText(folder + "/index.m3u8");
         text.insert(text.find("#EXTINF"), "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://key\",KEYFORMAT=\"identity\"\n");
         server.Add("/hls/index.m3u8", ServedFile{text});
         return requests;
       },
       {},
       {},
       "the stream is protected by SAMPLE-AES, which cannot be downloaded"},
  };
}

// Rows print as their names.
void PrintTo(const StreamCase& row, std::ostream* out) { *out << row.name; }

class StreamForms : public ::testing::TestWithParam<StreamCase> {};

// Each form of stream, downloaded whole, is one video with the frames of the
// stream; a form that cannot be downloaded is refused, saying why.
TEST_P(StreamForms, DownloadedAsOneVideoWithTheSameFrames) {
  {
    const StreamCase& c = GetParam();
    SCOPED_TRACE(c.name);
    const Path media = FreshDirectory("stream");
    const Path out = FreshDirectory("stream");
    FileServer server;
    Text headers;
    const std::vector<StreamRequest> requests = c.arrange(media, server, headers);
    if (::testing::Test::HasFatalFailure()) return;
    DownloadQueue queue({StreamItem(requests, out + "video.mp4", headers)}, QuickOptions());
    const QueueProgress result = queue.Run();
    ASSERT_EQ(result.items.size(), 1u);
    const ItemProgress& item = result.items[0];
    if (!c.failure.empty()) {
      EXPECT_EQ(item.state, ItemState::kFailed);
      EXPECT_EQ(FailureText(item.failure), c.failure);
      EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing is left of a refused stream";
    } else {
      ASSERT_EQ(item.state, ItemState::kDone) << FailureText(item.failure);
      EXPECT_EQ(item.path, out + "video.mp4");
      EXPECT_EQ(std::vector<std::string>{"video.mp4"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        return names;
      }()) << "the part files and the note are gone";
      EXPECT_EQ(FormatName(item.path), "mov,mp4,m4a,3gp,3g2,mj2");
      EXPECT_EQ(StreamKinds(item.path), "video,audio");
      std::map<std::string, DecodedFrames> decoded;  // each reference decoded once
      const auto reference = [&](const std::string& name) -> const DecodedFrames& {
        auto found = decoded.find(name);
        if (found == decoded.end()) found = decoded.emplace(name, DecodeFrames(media + name)).first;
        return found->second;
      };
      std::vector<std::string> pictures;
      std::vector<std::string> sounds;
      double span = 0;
      for (const std::string& name : c.pictures) {
        const std::vector<std::string>& sums = reference(name).pictures;
        pictures.insert(pictures.end(), sums.begin(), sums.end());
        span += Span(Packets(media + name));
      }
      double soundSpan = 0;
      for (const std::string& name : c.sounds) {
        const std::vector<std::string>& sums = reference(name).sounds;
        sounds.insert(sounds.end(), sums.begin(), sums.end());
        if (!c.soundPieces) soundSpan += Span(Packets(media + name));
      }
      if (c.sounds != c.pictures) span = std::max(span, soundSpan);
      ASSERT_FALSE(pictures.empty());
      const DecodedFrames got = DecodeFrames(item.path);
      EXPECT_EQ(got.pictures, pictures);
      EXPECT_EQ(got.sounds, sounds);
      EXPECT_EQ(got.errors, "");
      const std::vector<ProbedPacket> packets = Packets(item.path);
      EXPECT_LE(LongestHole(packets), c.allowedHole + kRounding);
      EXPECT_NEAR(Span(packets), span, kFrame + kRounding);
      EXPECT_LE(item.figures.bytes, MediaBytes(media, &server)) << "nothing is fetched twice";
      EXPECT_EQ(item.piecesDone, item.piecesTotal);
      if (c.also) c.also(server, item);
    }
    std::filesystem::remove_all(media);
    std::filesystem::remove_all(out);
  }
}

// "HLS over MPEG-TS" as "HLS_over_MPEG_TS".
std::string RowName(const ::testing::TestParamInfo<StreamCase>& info) {
  std::string name;
  for (const char c : info.param.name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, StreamForms, ::testing::ValuesIn(StreamCases()), RowName);

}  // namespace

namespace {

// Six segments of one recording, served; the tests take what arrived and
// go on.
class StreamResume : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = FreshDirectory("stream");
    out_ = FreshDirectory("stream");
    const ToolRun made = RunFfmpegIn(media_, Hls(6, {"-hls_segment_filename", "s%d.ts", "index.m3u8"}));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    base_ = ServeFolder(server_, media_, "/hls/");
  }
  void TearDown() override {
    std::filesystem::remove_all(media_);
    std::filesystem::remove_all(out_);
  }

  DownloadItem Item() const { return StreamItem({Request(base_ + "index.m3u8")}, out_ + "video.mp4"); }
  // Serves segment `name` again as it is, or as `file` says.
  void Serve(const std::string& name, ServedFile file = ServedFile{}) {
    file.body = ReadText(media_ + name);
    server_.Add("/hls/" + name, file);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectTheWholeVideo(const std::string& name = "video.mp4") {
    const DecodedFrames got = DecodeFrames(out_ + name);
    const DecodedFrames want = DecodeFrames(media_ + "index.m3u8");
    EXPECT_EQ(got.pictures, want.pictures);
    EXPECT_EQ(got.sounds, want.sounds);
    EXPECT_EQ(got.errors, "");
    EXPECT_LE(LongestHole(Packets(out_ + name)), kFrame + kRounding);
  }

  Path media_;
  Path out_;
  std::string base_;
  FileServer server_;
};

TEST_F(StreamResume, AFailedStreamKeepsWhatArrivedAndALaterQueueFetchesOnlyTheRest) {
  ServedFile gone;
  gone.status = 404;
  Serve("s3.ts", gone);
  {
    // One connection: the segments before the missing one arrive first.
    QueueOptions one = QuickOptions();
    one.connections = 1;
    DownloadQueue queue({Item()}, one);
    const QueueProgress result = queue.Run();
    EXPECT_EQ(result.items[0].state, ItemState::kFailed);
    EXPECT_EQ(FailureText(result.items[0].failure), "HTTP 404");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"video.mp4.part", "video.mp4.part.pieces"}));
  // The part file plays as far as it got: the segments before the missing one.
  EXPECT_GE(DecodeFrames(out_ + "video.mp4.part").pictures.size(), 3u * 25u);
  Serve("s3.ts");
  DownloadQueue again({Item()}, QuickOptions());
  const QueueProgress result = again.Run();
  ASSERT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  EXPECT_EQ(Names(), std::vector<std::string>{"video.mp4"});
  for (const char* name : {"/hls/s0.ts", "/hls/s1.ts", "/hls/s2.ts"}) {
    EXPECT_EQ(server_.RequestCount(name), 1) << name << " arrived the first time and is not fetched again";
  }
  ExpectTheWholeVideo();
}

// Options under which a segment that keeps failing is tried on and on.
QueueOptions Patient() {
  QueueOptions options = QuickOptions();
  options.tries = 1000000;
  return options;
}

// A segment that fails until served again.
ServedFile Failing() {
  ServedFile file;
  file.failures = 1000000;
  return file;
}

TEST_F(StreamResume, ACancelledStreamIsTakenUpWhereItStopped) {
  for (const char* name : {"s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name, Failing());
  {
    DownloadQueue queue({Item()}, Patient());
    std::thread cancelling([&] {
      WaitFor([&] { return queue.Progress().items[0].piecesDone >= 2; });
      queue.Cancel();
    });
    const QueueProgress result = queue.Run();
    cancelling.join();
    EXPECT_EQ(result.items[0].state, ItemState::kCancelled);
    EXPECT_EQ(result.items[0].piecesDone, 2);
    EXPECT_EQ(result.items[0].piecesTotal, 6);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"video.mp4.part", "video.mp4.part.pieces"}));
  for (const char* name : {"s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name);
  DownloadQueue again({Item()}, QuickOptions());
  const QueueProgress result = again.Run();
  ASSERT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  EXPECT_EQ(server_.RequestCount("/hls/s0.ts"), 1);
  EXPECT_EQ(server_.RequestCount("/hls/s1.ts"), 1);
  ExpectTheWholeVideo();
}

TEST_F(StreamResume, PausedStreamGoesOnWhenResumed) {
  for (const char* name : {"s1.ts", "s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name, Failing());
  DownloadQueue queue({Item()}, Patient());
  QueueProgress result;
  std::thread running([&] { result = queue.Run(); });
  EXPECT_TRUE(WaitFor([&] { return queue.Progress().items[0].piecesDone >= 1; }));
  queue.Pause();
  EXPECT_TRUE(WaitFor([&] { return queue.Progress().paused; }));
  EXPECT_EQ(queue.Progress().items[0].state, ItemState::kRunning);
  const int asked = server_.RequestCount("/hls/s1.ts");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server_.RequestCount("/hls/s1.ts"), asked) << "nothing is fetched while paused";
  for (const char* name : {"s1.ts", "s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name);
  queue.Resume();
  running.join();
  ASSERT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  ExpectTheWholeVideo();
}

TEST_F(StreamResume, ProgressCountsSegmentsAndBytesOverTheWholeStream) {
  DownloadQueue queue({Item()}, QuickOptions());
  const QueueProgress result = queue.Run();
  ASSERT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  EXPECT_EQ(result.items[0].piecesDone, 6);
  EXPECT_EQ(result.items[0].piecesTotal, 6);
  EXPECT_EQ(result.items[0].figures.bytes, MediaBytes(media_));
  EXPECT_EQ(result.items[0].figures.total, result.items[0].figures.bytes);
  EXPECT_EQ(result.total.bytes, result.items[0].figures.bytes);
}

TEST_F(StreamResume, ASecondRunOfTheSameStreamTakesAnotherNameAndLeavesTheFirstItsFiles) {
  for (const char* name : {"s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name, Failing());
  DownloadQueue first({Item()}, Patient());
  QueueProgress firstResult;
  std::thread running([&] { firstResult = first.Run(); });
  EXPECT_TRUE(WaitFor([&] { return first.Progress().items[0].piecesDone >= 2; }));
  {
    // The second run finds the same segments failing, and gives up.
    DownloadQueue second({Item()}, QuickOptions());
    const QueueProgress result = second.Run();
    EXPECT_EQ(result.items[0].state, ItemState::kFailed);
    EXPECT_EQ(FailureText(result.items[0].failure), "HTTP 503");
    EXPECT_EQ(result.items[0].path, out_ + "video (2).mp4");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"video (2).mp4.part", "video (2).mp4.part.pieces", "video.mp4.part"}));
  for (const char* name : {"s2.ts", "s3.ts", "s4.ts", "s5.ts"}) Serve(name);
  running.join();
  ASSERT_EQ(firstResult.items[0].state, ItemState::kDone) << FailureText(firstResult.items[0].failure);
  EXPECT_EQ(firstResult.items[0].path, out_ + "video.mp4");
  ExpectTheWholeVideo();
}

TEST_F(StreamResume, FilesOfItsNamesThatAreNotItsOwnAreLeftAlone) {
  const struct {
    const char* name;
    std::string file;  // made before the run, with "mine" in it
  } rows[] = {
      {"a part file", "video.mp4.part"},
      {"a note that is no stream note", "video.mp4.part.pieces"},
      {"a muxed video", "video.mp4.part.muxed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteText(out_ + row.file, "mine");
    DownloadQueue queue({Item()}, QuickOptions());
    const QueueProgress result = queue.Run();
    EXPECT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
    EXPECT_EQ(result.items[0].path, out_ + "video (2).mp4");
    EXPECT_EQ(ReadText(out_ + row.file), "mine");
    EXPECT_EQ(Names(), (std::vector<std::string>{"video (2).mp4", row.file}));
    ExpectTheWholeVideo("video (2).mp4");
    std::filesystem::remove(out_ + row.file);
    std::filesystem::remove(out_ + "video (2).mp4");
  }
}

TEST_F(StreamResume, AFinishedVideoIsKeptWhenItIsTheSameStream) {
  {
    DownloadQueue queue({Item()}, QuickOptions());
    ASSERT_EQ(queue.Run().items[0].state, ItemState::kDone);
  }
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool kept;
  } rows[] = {
      {"the same stream", [] {}, true},
      {"another stream of the same name",
       [this] {
         // The same segments but the last.
         const std::string playlist = ReadText(media_ + "index.m3u8");
         const std::size_t last = playlist.rfind("#EXTINF");
         server_.Add("/hls/index.m3u8", ServedFile{playlist.substr(0, last) + "#EXT-X-ENDLIST\n"});
       },
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    const int asked = server_.RequestCount("/hls/s0.ts");
    // As the rows are handed to the queue: the free name, and the one already there.
    DownloadItem item = StreamItem({Request(base_ + "index.m3u8")}, out_ + "video (2).mp4");
    item.finished = out_ + "video.mp4";
    DownloadQueue again({item}, QuickOptions());
    const QueueProgress result = again.Run();
    ASSERT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
    EXPECT_EQ(result.items[0].kept, row.kept);
    EXPECT_EQ(result.items[0].path, out_ + (row.kept ? "video.mp4" : "video (2).mp4"));
    const std::vector<std::string> names =
        row.kept ? std::vector<std::string>{"video.mp4"} : std::vector<std::string>{"video (2).mp4", "video.mp4"};
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(server_.RequestCount("/hls/s0.ts"), asked + (row.kept ? 0 : 1));
  }
  ExpectTheWholeVideo();
}

}  // namespace

namespace {

// A playlist of 60,000 segments of 16 bytes, of which an earlier queue noted
// all but the last as arrived: a note of over 1 MiB.
TEST(StreamNote, ANoteOfOver1MiBIsReadWholeAndTheRunGoesOnFromIt) {
  constexpr std::size_t kSegments = 60000;
  FileServer server;
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n";
  for (std::size_t i = 0; i < kSegments; ++i) playlist += "#EXTINF:1.0,\npattern/16/" + std::to_string(i) + ".ts\n";
  playlist += "#EXT-X-ENDLIST\n";
  const std::string address = server.Add("/big.m3u8", ServedFile{playlist});
  // The plan the queue makes of it, as the earlier queue noted it.
  const StreamPlan plan = PlanStream(Request(address), [&](const std::string& at) -> std::optional<FetchedText> {
    return FetchedText{playlist, at};
  });
  ASSERT_EQ(plan.tracks.size(), 1u);
  StreamRecord record;
  record.fingerprints = {UnitsFingerprint(UnitsOfTrack(plan.tracks[0]))};
  for (std::size_t unit = 0; unit + 1 < kSegments; ++unit) {
    record.units.push_back(NotedUnit{0, unit, static_cast<std::int64_t>(unit) * 16, 16});
  }
  const Path out = FreshDirectory("stream");
  const std::string note = StreamRecordText(record);
  ASSERT_GT(note.size(), std::size_t{1} << 20);
  WriteText(out + "video.mp4.part.pieces", note);
  WriteText(out + "video.mp4.part", PatternBytes((kSegments - 1) * 16));

  DownloadQueue queue({StreamItem({Request(address)}, out + "video.mp4")}, QuickOptions());
  const QueueProgress result = queue.Run();
  std::vector<std::string> fetched;
  for (const TestHttpServer::Request& request : server.server().requests()) {
    if (request.target != "/big.m3u8") fetched.push_back(request.target);
  }
  EXPECT_EQ(fetched, std::vector<std::string>{"/pattern/16/59999.ts"}) << "only the segment not noted";
  EXPECT_EQ(result.items[0].piecesDone, static_cast<int>(kSegments));
  // Pattern bytes are no video: the muxing fails, and the files stay.
  EXPECT_EQ(result.items[0].failure.cause, FailureCause::kCannotMux);
  EXPECT_EQ(std::filesystem::file_size(out + "video.mp4.part"), kSegments * 16);
  EXPECT_TRUE(std::filesystem::exists(out + "video.mp4.part.pieces"));
  std::filesystem::remove_all(out);
}

}  // namespace
