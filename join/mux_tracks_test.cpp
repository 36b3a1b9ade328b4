/*
 * Tests MuxTracks and ChooseContainer on media that ffmpeg makes once per suite: picture and sound
 * apart, MPEG-TS segments put end to end with and without an advertisement in front, fragmented
 * MP4 after its init section, WebM tracks, and a text file. Each good case checks the chosen
 * container, that only the output is left, full progress, frame checksums against the sources,
 * holes and span. The other tests check where the MP4 index lies, that refusals write nothing, and
 * that a cancel midway leaves nothing.
 */
#include "join/mux_tracks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "join/join_test_tools.h"
#include "join/test_media_probe.h"
#include "testing/test_folder.h"
#include "text/code_page.h"

namespace {

// One AAC frame of 1024 samples at 44100 Hz, about 0.0232 s.
constexpr double kSoundFrame = 1024.0 / 44100;
// Times in milliseconds (WebM) round.
constexpr double kRounding = 0.001;

// Runs ffmpeg with `arguments` after "-v error -y"; fails the test when it fails.
void Ffmpeg(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y"});
  const ToolRun run = RunTool(arguments);
  // A fatal assertion here ends only this helper; SetUpTestSuite goes on to its next command.
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// The lavfi sources of a recording: a test picture and a tone.
std::vector<std::string> Recording(const std::string& picture, double seconds, const std::string& size = "160x120") {
  // to_string writes the seconds with six decimals, so 3 gives "3.000000".
  const std::string length = std::to_string(seconds);
  return {"-f", "lavfi", "-i", picture + "=duration=" + length + ":size=" + size + ":rate=25",
          "-f", "lavfi", "-i", "sine=frequency=440:duration=" + length + ":sample_rate=44100"};
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// -g 25 at rate 25 puts a key frame every second, and -shortest ends the output at the shorter
// input.
const std::vector<std::string> kH264AacShortest = {"-c:v", "libx264", "-g", "25", "-c:a", "aac", "-shortest"};

class MuxTracksTest : public ::testing::Test {
 protected:
  // The media are made once for all tests of the suite.
  static void SetUpTestSuite() {
    // Owned here and deleted in TearDownTestSuite; every test reads the same files.
    media_ = new TestFolder();
    const auto in = [](const std::string& name) { return media_->In(name); };
    // One recording as separate picture and sound.
    Ffmpeg(Plus(Recording("testsrc2", 3), {"-map", "0:v", "-c:v", "libx264", "-g", "25", in("picture.mp4")}));
    // Both halves are encoded from the same three-second sources, one with the picture only and
    // one with the sound only.
    Ffmpeg(Plus(Recording("testsrc2", 3), {"-map", "1:a", "-c:a", "aac", in("sound.m4a")}));
    // A stream's segments, and an advertisement made apart, as MPEG-TS.
    Ffmpeg(Plus(Plus(Recording("testsrc2", 3), kH264AacShortest),
                {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename", in("s%d.ts"),
                 in("programme.m3u8")}));
    // The advertisement is a one-second recording made apart, so its times do not run on into the
    // programme's.
    Ffmpeg(Plus(Plus(Recording("smptebars", 1), kH264AacShortest), {in("advert.ts")}));
    // One second at 320x240, used as the piece whose picture size does not match.
    Ffmpeg(Plus(Plus(Recording("testsrc2", 1, "320x240"), kH264AacShortest), {in("wide.ts")}));
    std::string programme;
    // The segments are put end to end byte by byte; their times run on, so programme.ts plays as
    // one recording.
    for (const char* segment : {"s0.ts", "s1.ts", "s2.ts"}) programme += Content(in(segment));
    media_->Put("programme.ts", programme);
    // The first advert-size bytes of this file are the advert, which the stretches case reads back
    // as a piece of its own.
    media_->Put("advert+programme.ts", Content(in("advert.ts")) + programme);
    // The same recording as fragmented MP4 segments after their init section.
    Ffmpeg(Plus(Plus(Recording("testsrc2", 3), kH264AacShortest),
                {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_type", "fmp4",
                 "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename", in("f%d.m4s"), in("fmp4.m3u8")}));
    // The init section goes first, because the fragments depend on it.
    std::string fragmented = Content(in("init.mp4"));
    for (const char* segment : {"f0.m4s", "f1.m4s", "f2.m4s"}) fragmented += Content(in(segment));
    media_->Put("fragmented.mp4", fragmented);
    // Picture and sound of the web, apart.
    Ffmpeg(Plus(Recording("testsrc2", 2), {"-map", "0:v", "-c:v", "libvpx", "-deadline", "realtime", in("picture.webm")}));
    Ffmpeg(Plus(Recording("testsrc2", 2), {"-map", "1:a", "-c:a", "libopus", in("sound.webm")}));
    // A file that holds no video, for the refusal case.
    media_->Put("notes.txt", "not a video\n");
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  // A piece that covers the whole file, with offset 0 and the default negative length.
  static JoinPiece Whole(const std::string& name) { return JoinPiece{media_->In(name)}; }
  static std::int64_t Size(const std::string& name) {
    return static_cast<std::int64_t>(std::filesystem::file_size(media_->In(name)));
  }

  static TestFolder* media_;
};

TestFolder* MuxTracksTest::media_ = nullptr;

TEST_F(MuxTracksTest, MuxesTracksIntoOneVideoWithoutHoles) {
  // The advert's size is the offset where the programme begins inside advert+programme.ts.
  const std::int64_t advert = Size("advert.ts");
  // Each case gives the tracks, the extension ChooseContainer must pick, the output's probed
  // format name, and the files whose frames the output must reproduce. The advert cases allow a
  // hole of one picture frame plus one sound frame, about 0.0632 s.
  const struct {
    const char* name;
    std::vector<JoinTrack> tracks;
    std::string extension;
    std::string formatName;
    // Files whose frames, one after another, the output must show and play.
    // (A sound decoder carries each frame over into the next, so the sound of
    // pieces is compared with the pieces decoded as one run.)
    std::vector<std::string> pictures;
    std::vector<std::string> sounds;
    // Where a piece's sound runs past its picture, the next piece's picture
    // waits that long so that the sound continues without overlap.
    double allowedHole = kTestFrame;
  } cases[] = {
      {"separate picture and sound", {{Whole("picture.mp4")}, {Whole("sound.m4a")}}, ".mp4",
       "mov,mp4,m4a,3gp,3g2,mj2", {"picture.mp4"}, {"sound.m4a"}},
      {"MPEG-TS segments one after another", {{Whole("programme.ts")}}, ".mp4", "mov,mp4,m4a,3gp,3g2,mj2",
       {"programme.ts"}, {"programme.ts"}},
      {"advertisement before the programme", {{Whole("advert.ts"), Whole("programme.ts")}}, ".mp4",
       "mov,mp4,m4a,3gp,3g2,mj2", {"advert.ts", "programme.ts"}, {"advert+programme.ts"}, kTestFrame + kSoundFrame},
      {"the same as stretches of one file",
       {{JoinPiece{media_->In("advert+programme.ts"), 0, advert}, JoinPiece{media_->In("advert+programme.ts"), advert}}},
       ".mp4", "mov,mp4,m4a,3gp,3g2,mj2", {"advert.ts", "programme.ts"}, {"advert+programme.ts"},
       kTestFrame + kSoundFrame},
      {"fragmented MP4 after its init section", {{Whole("fragmented.mp4")}}, ".mp4", "mov,mp4,m4a,3gp,3g2,mj2",
       {"fragmented.mp4"}, {"fragmented.mp4"}},
      {"WebM picture and sound", {{Whole("picture.webm")}, {Whole("sound.webm")}}, ".webm", "matroska,webm",
       {"picture.webm"}, {"sound.webm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputContainer container{};
    std::atomic<bool> cancel{false};
    // The container is chosen first and its muxer handed to MuxTracks, as a caller would do.
    ASSERT_EQ(ChooseContainer(c.tracks, container, cancel).status, JoinStatus::kJoined);
    EXPECT_EQ(container.extension, c.extension);
    TestFolder out;
    const Path output = out.In(std::string("video") + container.extension);
    JoinProgress progress;
    const JoinResult result = MuxTracks(c.tracks, output, container.muxer, progress);
    ASSERT_EQ(result.status, JoinStatus::kJoined) << GbkToUtf8(result.message);
    EXPECT_EQ(result.file, output);
    // Only the finished output may remain in the folder.
    EXPECT_EQ(out.Names(), std::vector<std::string>{std::string("video") + container.extension});
    // After a full run, progress.done equals the total of the examined sizes.
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_EQ(FormatName(output), c.formatName);
    EXPECT_EQ(StreamKinds(output), "video,audio");

    std::vector<std::string> pictures;
    std::vector<std::string> sounds;
    double pictureSpan = 0;
    double soundSpan = 0;
    for (const std::string& name : c.pictures) {
      const std::vector<std::string> sums = FrameChecksums(media_->In(name), "v");
      pictures.insert(pictures.end(), sums.begin(), sums.end());
      // The expected picture span is the sum of the pieces' spans, since they play one after
      // another.
      pictureSpan += Span(Packets(media_->In(name)));
    }
    for (const std::string& name : c.sounds) {
      const std::vector<std::string> sums = FrameChecksums(media_->In(name), "a");
      sounds.insert(sounds.end(), sums.begin(), sums.end());
    }
    // With separate tracks the sound may outlast the picture, so its span is counted too.
    if (c.tracks.size() > 1) soundSpan = Span(Packets(media_->In(c.sounds[0])));
    EXPECT_FALSE(pictures.empty());
    EXPECT_EQ(FrameChecksums(output, "v"), pictures);
    EXPECT_EQ(FrameChecksums(output, "a"), sounds);
    const std::vector<ProbedPacket> packets = Packets(output);
    // For example, the advert cases allow 0.04 + 0.0232 + 0.001, about 0.0642 s.
    EXPECT_LE(LongestHole(packets), c.allowedHole + kRounding);
    // The output must last as long as the longer of picture and sound, to within one picture
    // frame.
    EXPECT_NEAR(Span(packets), std::max(pictureSpan, soundSpan), kTestFrame);
    EXPECT_EQ(DecodeErrors(output), "");
  }
}

TEST_F(MuxTracksTest, MP4OutputOfMPEGTSHasItsIndexAtTheFront) {
  TestFolder out;
  const Path output = out.In("video.mp4");
  const JoinTrack tracks[] = {{Whole("programme.ts")}};
  JoinProgress progress;
  ASSERT_EQ(MuxTracks(tracks, output, "mp4", progress).status, JoinStatus::kJoined);
  const std::string content = Content(output);
  // find gives npos when a box is absent, so a missing moov also fails this check.
  EXPECT_LT(content.find("moov"), content.find("mdat"));
}

TEST_F(MuxTracksTest, RefusesTracksThatCannotBeMuxedAndWritesNothing) {
  const struct {
    const char* name;
    std::vector<JoinTrack> tracks;
    JoinStatus status;
    std::string file;  // in the media folder; empty for none
    std::string message;  // UTF-8
  } cases[] = {
      {"pieces of another picture size", {{Whole("programme.ts"), Whole("wide.ts")}}, JoinStatus::kMismatch,
       "wide.ts", "第 1 路流的画面大小不同（320x240，第一个文件是 160x120）"},
      {"a piece that is no video", {{Whole("picture.mp4")}, {Whole("notes.txt")}}, JoinStatus::kRefused,
       "notes.txt", "不是视频文件（无法识别它的格式）"},
      {"a track without pieces", {{Whole("picture.mp4")}, {}}, JoinStatus::kRefused, "", "没有要合并的文件"},
      {"no track", {}, JoinStatus::kRefused, "", "没有要合并的文件"},
  };
  // Each of these cases fails during examination or the empty checks, before any output is
  // started, so the output folder must stay empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder out;
    JoinProgress progress;
    const JoinResult result = MuxTracks(c.tracks, out.In("video.mp4"), "mp4", progress);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.file, c.file.empty() ? Path() : media_->In(c.file));
    EXPECT_EQ(GbkToUtf8(result.message), c.message);
    EXPECT_TRUE(out.Names().empty());
  }
}

TEST_F(MuxTracksTest, CancelMidwayLeavesNothing) {
  TestFolder out;
  const JoinTrack tracks[] = {{Whole("picture.mp4")}, {Whole("sound.m4a")}};
  JoinProgress progress;
  progress.onPacket = [&](std::int64_t done) {
    // The first write that shows some progress raises the flag from inside the loop; the run must
    // then end as kCancelled with no output.
    if (done > 0) progress.cancel.store(true);
  };
  EXPECT_EQ(MuxTracks(tracks, out.In("video.mp4"), "mp4", progress).status, JoinStatus::kCancelled);
  EXPECT_TRUE(out.Names().empty());
}

}  // namespace
