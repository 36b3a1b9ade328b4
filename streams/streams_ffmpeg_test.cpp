// Streams written by ffmpeg in each form sites use, read by the playlist and
// manifest readers and put back together piece by piece (ranges cut, AES-128
// decrypted) as a downloader would: the pictures must be the source's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "join/join_test_tools.h"
#include "streams/aes128_decryptor.h"
#include "streams/stream_planner.h"
#include "streams/test_stream_site.h"

namespace {

namespace fs = std::filesystem;

StreamRequest Hls(std::string address) {
  return StreamRequest{StreamKind::kHls, std::move(address), std::string(), StreamQuality::kBest};
}

StreamRequest Dash(std::string address) {
  return StreamRequest{StreamKind::kDash, std::move(address), std::string(), StreamQuality::kBest};
}

// The frame checksums of a file's first video stream.
std::vector<std::string> PictureSums(const std::string& path) {
  const ToolRun run = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"});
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

Probe ProbeFile(const std::string& path) {
  const ToolRun run = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                               "default=noprint_wrappers=1:nokey=1", path});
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
  static void SetUpTestSuite() { site_ = new StreamSite(); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  // The test's fetcher: the site's addresses are read from its folder.
  static std::optional<FetchedText> Fetch(const std::string& address) {
    const std::string base = site_->Address("");
    if (!address.starts_with(base)) return std::nullopt;
    const fs::path path = site_->folder() + address.substr(base.size());
    if (!fs::is_regular_file(path)) return std::nullopt;
    return FetchedText{site_->File(address.substr(base.size())), ""};
  }

  // Writes the track's pieces one after another into `output`, as a
  // downloader does; empty when it worked, else why not.
  static std::string Assemble(const StreamTrack& track, const std::string& output) {
    std::string bytes;
    for (const StreamPiece& piece : track.pieces) {
      const std::optional<FetchedText> fetched = Fetch(piece.address);
      if (!fetched) return "no " + piece.address;
      std::string body = fetched->body;
      if (piece.range) {
        if (piece.range->offset + piece.range->length > body.size()) return "short " + piece.address;
        body = body.substr(piece.range->offset, piece.range->length);
      }
      if (piece.key.method == KeyMethod::kAes128) {
        const std::optional<FetchedText> key = Fetch(piece.key.address);
        if (!key) return "no key " + piece.key.address.str();
        std::string plain;
        if (DecryptAes128(body, key->body, piece.key.iv, plain) != DecryptStatus::kOk)
          return "bad key " + piece.address;
        body = std::move(plain);
      }
      bytes += body;
    }
    std::ofstream(output, std::ios::binary) << bytes;
    return std::string();
  }

  static inline StreamSite* site_ = nullptr;
};

TEST_F(StreamsFromFfmpeg, PutsEachFormBackTogether) {
  ASSERT_TRUE(site_->ready()) << site_->error();
  struct Row {
    const char* name;
    StreamRequest request;
    std::vector<TrackRole> roles;
    const char* whole = nullptr;  // the file the track must equal byte for byte, when there is one
  };
  const Row rows[] = {
      {"HLS MPEG-TS", Hls(StreamSite::kHlsTs), {TrackRole::kBoth}},
      {"HLS AES-128 as ffmpeg writes it", Hls(StreamSite::kHlsAes), {TrackRole::kBoth}},
      {"HLS AES-128, rotating keys, IV from the sequence",
       Hls(StreamSite::kHlsAesRotating),
       {TrackRole::kBoth},
       StreamSite::kHlsAesRotatingPlain},
      {"HLS fMP4 with a map", Hls(StreamSite::kHlsFmp4), {TrackRole::kBoth}},
      {"HLS byte ranges of one fMP4 file", Hls(StreamSite::kHlsFmp4Ranges), {TrackRole::kBoth}},
      {"HLS byte ranges of one TS file", Hls(StreamSite::kHlsTsRanges), {TrackRole::kBoth}},
      {"HLS master, picture and sound apart", Hls(StreamSite::kHlsMaster), {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH SegmentTemplate with a timeline", Dash(StreamSite::kDashTemplate), {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH SegmentList of one file each", Dash(StreamSite::kDashList), {TrackRole::kVideo, TrackRole::kAudio}},
      {"DASH one whole file per representation", Dash(StreamSite::kDashFiles), {TrackRole::kVideo, TrackRole::kAudio}},
  };
  const std::string source = site_->folder() + StreamSite::kSource;
  const std::vector<std::string> sourcePictures = PictureSums(source);
  const double sourceSeconds = ProbeFile(source).seconds;
  ASSERT_EQ(sourcePictures.size(), 20u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamRequest request = row.request;
    request.address = site_->Address(request.address);
    const StreamPlan plan = PlanStream(request, Fetch);
    ASSERT_EQ(StreamStatusName(plan.status), "ready") << plan.detail;
    EXPECT_FALSE(plan.live);
    ASSERT_EQ(plan.tracks.size(), row.roles.size());
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
      const StreamTrack& track = plan.tracks[i];
      EXPECT_EQ(track.role, row.roles[i]);
      const std::string output = site_->folder() + "/out-" + std::to_string(i);
      ASSERT_EQ(Assemble(track, output), "");
      if (row.whole != nullptr) {
        std::ifstream file(output, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        EXPECT_TRUE(bytes.str() == site_->File(row.whole)) << "decrypted byte for byte";
      }
      if (track.role != TrackRole::kAudio) {
        EXPECT_EQ(PictureSums(output), sourcePictures) << "the pictures are the source's";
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
