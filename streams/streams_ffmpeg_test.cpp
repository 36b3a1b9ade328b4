// Streams written by ffmpeg in each form sites use, read by the playlist and
// manifest readers and put back together piece by piece (ranges cut, AES-128
// decrypted) as a downloader would: the pictures must be the source's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "join/join_test_tools.h"
#include "streams/aes128_decryptor.h"
#include "streams/stream_planner.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHost = "http://media.test/";

StreamRequest Hls(std::string address, StreamQuality quality = StreamQuality::kBest) {
  return StreamRequest{StreamKind::kHls, std::move(address), std::string(), quality};
}

StreamRequest Dash(std::string address, std::string track = std::string()) {
  return StreamRequest{StreamKind::kDash, std::move(address), std::move(track), StreamQuality::kBest};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// The frame checksums of a file's first stream of `kind` ("v" or "a").
std::vector<std::string> FrameSums(const fs::path& path, const char* kind) {
  const ToolRun run = RunTool(
      {"ffmpeg", "-v", "error", "-i", path.string(), "-map", std::string("0:") + kind + ":0", "-f", "framemd5", "-"});
  std::vector<std::string> sums;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
  }
  return sums;
}

// What ffprobe sees in a file: its duration in seconds (-1 when it cannot
// read it) and the kinds of its streams ("video", "audio"), each once.
struct Probe {
  double seconds = -1;
  std::vector<std::string> kinds;
};

Probe ProbeFile(const fs::path& path) {
  const ToolRun run = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                               "default=noprint_wrappers=1:nokey=1", path.string()});
  Probe probe;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "video" || line == "audio") {
      // MPEG-TS lists its streams once more under their program.
      if (std::find(probe.kinds.begin(), probe.kinds.end(), line) == probe.kinds.end()) probe.kinds.push_back(line);
    } else if (run.exitCode == 0 && !line.empty()) {
      probe.seconds = std::atof(line.c_str());
    }
  }
  return probe;
}

class StreamsFromFfmpeg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = fs::temp_directory_path() / ("polvane-streams-" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    // Key frames every half second, so the streams split into several segments.
    made_ = RunTool({"ffmpeg", "-v",      "error",     "-y",
                     "-f",     "lavfi",   "-i",        "testsrc=duration=2:size=160x120:rate=10",
                     "-f",     "lavfi",   "-i",        "sine=duration=2",
                     "-c:v",   "libx264", "-g",        "5",
                     "-c:a",   "aac",     "-shortest", (directory_ / "source.mp4").string()})
                .exitCode == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(directory_); }

  // Runs ffmpeg on the source with `arguments` inside folder `name`.
  static bool Make(const std::string& name, std::vector<std::string> arguments) {
    fs::create_directories(directory_ / name);
    arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y", "-i", (directory_ / "source.mp4").string()});
    const ToolRun run = RunTool(arguments);
    if (run.exitCode != 0) ADD_FAILURE() << run.err;
    return run.exitCode == 0;
  }

  static fs::path Path(const std::string& relative) { return directory_ / relative; }

  // The test's fetcher: addresses under kHost are files of the folder.
  static FetchText Fetcher() {
    return [](const std::string& address) -> std::optional<FetchedText> {
      if (!address.starts_with(kHost)) return std::nullopt;
      const fs::path path = directory_ / address.substr(kHost.size());
      if (!fs::is_regular_file(path)) return std::nullopt;
      return FetchedText{ReadFile(path), ""};
    };
  }

  // Writes the track's pieces one after another into `output`, as a
  // downloader does; empty when it worked, else why not.
  static std::string Assemble(const StreamTrack& track, const fs::path& output) {
    std::string bytes;
    for (const StreamPiece& piece : track.pieces) {
      const std::optional<FetchedText> fetched = Fetcher()(piece.address);
      if (!fetched) return "no " + piece.address;
      std::string body = fetched->body;
      if (piece.range) {
        if (piece.range->offset + piece.range->length > body.size()) return "short " + piece.address;
        body = body.substr(piece.range->offset, piece.range->length);
      }
      if (piece.key.method == KeyMethod::kAes128) {
        const std::optional<FetchedText> key = Fetcher()(piece.key.address);
        if (!key) return "no key " + piece.key.address;
        std::string plain;
        if (DecryptAes128(body, key->body, piece.key.iv, plain) != DecryptStatus::kOk)
          return "bad key " + piece.address;
        body = std::move(plain);
      }
      bytes += body;
    }
    WriteFile(output, bytes);
    return std::string();
  }

  static inline fs::path directory_;
  static inline bool made_ = false;
};

// Encrypts every segment of the plain playlist `from` with AES-128 (IV: the
// media sequence number, from 5 on), the key changing half way and the last
// segment carrying an IV in its tag, into the playlist `to`; the plain
// segments joined go to "whole.ts" beside it, for comparison.
bool EncryptByHand(const fs::path& folder, const std::string& from, const std::string& to) {
  const std::string keys[2] = {std::string("0123456789abcdef"), std::string("fedcba9876543210")};
  WriteFile(folder / "k0.key", keys[0]);
  WriteFile(folder / "k1.key", keys[1]);
  std::istringstream lines(ReadFile(folder / from));
  std::vector<std::string> segments;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') segments.push_back(line);
  }
  std::string whole;
  for (const std::string& segment : segments) whole += ReadFile(folder / segment);
  WriteFile(folder / "whole.ts", whole);
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:5\n";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t key = i < segments.size() / 2 ? 0 : 1;
    const bool last = i + 1 == segments.size();
    char iv[33];
    std::snprintf(iv, sizeof iv, "%032zx", last ? std::size_t{0xabc} : 5 + i);
    if (i == 0 || i == segments.size() / 2 || last) {
      playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"k";
      playlist += std::to_string(key);
      playlist += ".key\"";
      if (last) {
        playlist += ",IV=0x";
        playlist += iv;
      }
      playlist += "\n";
    }
    std::string out = "e";
    out += std::to_string(i);
    out += ".ts";
    if (RunTool({"openssl", "enc", "-aes-128-cbc", "-K", Hex(keys[key]), "-iv", iv, "-in",
                 (folder / segments[i]).string(), "-out", (folder / out).string()})
            .exitCode != 0) {
      return false;
    }
    playlist += "#EXTINF:0.5,\n" + out + "\n";
  }
  WriteFile(folder / to, playlist + "#EXT-X-ENDLIST\n");
  return true;
}

TEST_F(StreamsFromFfmpeg, PutsEachFormBackTogether) {
  ASSERT_TRUE(made_) << "ffmpeg could not make the source";
  const std::vector<std::string> hls = {"-c", "copy", "-f", "hls", "-hls_time", "0.5", "-hls_list_size", "0"};
  const std::vector<std::string> dash = {"-map",
                                         "0:v",
                                         "-map",
                                         "0:a",
                                         "-c",
                                         "copy",
                                         "-f",
                                         "dash",
                                         "-seg_duration",
                                         "0.5",
                                         "-adaptation_sets",
                                         "id=0,streams=v id=1,streams=a"};
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  struct Row {
    const char* name;
    std::function<bool()> make;
    StreamRequest request;
    std::vector<TrackRole> roles;
  };
  const Row rows[] = {
      {"HLS MPEG-TS",
       [&] { return Make("ts", with(hls, {Path("ts/index.m3u8")})); },
       Hls("ts/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS AES-128 as ffmpeg writes it",
       [&] {
         WriteFile(Path("aes/k.key"), "0123456789ABCDEF");
         WriteFile(Path("aes.keyinfo"), "k.key\n" + Path("aes/k.key").string() + "\n");
         return Make("aes", with(hls, {"-hls_key_info_file", Path("aes.keyinfo").string(), Path("aes/index.m3u8")}));
       },
       Hls("aes/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS AES-128, rotating keys, IV from the sequence",
       [&] {
         return Make("rot", with(hls, {"-hls_segment_filename", Path("rot/p%d.ts"), Path("rot/plain.m3u8")})) &&
                EncryptByHand(Path("rot"), "plain.m3u8", "index.m3u8");
       },
       Hls("rot/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS fMP4 with a map",
       [&] {
         return Make("fmp4", with(hls, {"-hls_segment_type", "fmp4", Path("fmp4/index.m3u8")}));
       },
       Hls("fmp4/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS byte ranges of one fMP4 file",
       [&] {
         return Make("fmp4one",
                     with(hls, {"-hls_segment_type", "fmp4", "-hls_flags", "single_file", Path("fmp4one/index.m3u8")}));
       },
       Hls("fmp4one/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS byte ranges of one TS file",
       [&] {
         return Make("tsone", with(hls, {"-hls_flags", "single_file", Path("tsone/index.m3u8")}));
       },
       Hls("tsone/index.m3u8"),
       {TrackRole::kBoth}},
      {"HLS master, picture and sound apart",
       [&] {
         return Make("master",
                     {"-map", "0:v", "-map", "0:a", "-c", "copy", "-f", "hls", "-hls_time", "0.5", "-hls_list_size",
                      "0", "-var_stream_map", "v:0,agroup:aud a:0,agroup:aud", "-master_pl_name", "master.m3u8",
                      "-hls_segment_filename", Path("master/s%v_%d.ts"), Path("master/p%v.m3u8")});
       },
       Hls("master/master.m3u8"),
       {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH SegmentTemplate with a timeline",
       [&] { return Make("dash", with(dash, {Path("dash/m.mpd")})); },
       Dash("dash/m.mpd"),
       {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH SegmentList of one file each",
       [&] {
         return Make("dashone", with(dash, {"-single_file", "1", Path("dashone/m.mpd")}));
       },
       Dash("dashone/m.mpd"),
       {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH one file per representation (SegmentBase)",
       [&] {
         if (!Make("dashbase", with(dash, {"-single_file", "1", Path("dashbase/first.mpd")}))) return false;
         WriteFile(Path("dashbase/m.mpd"),
                   R"(<MPD type="static" mediaPresentationDuration="PT2S"><Period>
                        <AdaptationSet contentType="video"><Representation id="v" bandwidth="1" height="120">
                          <BaseURL>first-stream0.mp4</BaseURL><SegmentBase indexRange="0-10"/></Representation></AdaptationSet>
                        <AdaptationSet contentType="audio"><Representation id="a" bandwidth="1">
                          <BaseURL>first-stream1.mp4</BaseURL><SegmentBase indexRange="0-10"/></Representation></AdaptationSet>
                      </Period></MPD>)");
         return true;
       },
       Dash("dashbase/m.mpd"),
       {TrackRole::kVideo, TrackRole::kAudio}},
  };
  const std::vector<std::string> sourcePictures = FrameSums(Path("source.mp4"), "v");
  const double sourceSeconds = ProbeFile(Path("source.mp4")).seconds;
  ASSERT_EQ(sourcePictures.size(), 20u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.make());
    StreamRequest request = row.request;
    request.address = std::string(kHost) + request.address;
    const StreamPlan plan = PlanStream(request, Fetcher());
    ASSERT_EQ(StreamStatusName(plan.status), "ready") << plan.detail;
    EXPECT_FALSE(plan.live);
    ASSERT_EQ(plan.tracks.size(), row.roles.size());
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
      const StreamTrack& track = plan.tracks[i];
      EXPECT_EQ(track.role, row.roles[i]);
      const fs::path output = Path("out-" + std::to_string(i));
      ASSERT_EQ(Assemble(track, output), "");
      const fs::path whole = Path(row.request.address).parent_path() / "whole.ts";
      if (fs::exists(whole)) {
        EXPECT_TRUE(ReadFile(output) == ReadFile(whole)) << "decrypted byte for byte";
      }
      if (track.role != TrackRole::kAudio) {
        EXPECT_EQ(FrameSums(output, "v"), sourcePictures) << "the pictures are the source's";
      }
      const Probe probe = ProbeFile(output);
      const std::vector<std::string> kinds = track.role == TrackRole::kVideo ? std::vector<std::string>{"video"}
                                             : track.role == TrackRole::kAudio
                                                 ? std::vector<std::string>{"audio"}
                                                 : std::vector<std::string>{"video", "audio"};
      EXPECT_EQ(probe.kinds, kinds);
      EXPECT_NEAR(probe.seconds, sourceSeconds, 0.1) << "within a frame of the source";
    }
  }
}

}  // namespace
