/*
 * Tests ProgressLine on hand-built progress and DownloadRows end to end against a local
 * FileServer. Captured backs out, err and progress with a temp file read back as text.
 * JoinedDownload makes MPEG-TS parts once per suite and checks joining, refusal and failure;
 * StreamRowsDownload makes an HLS stream and a DASH manifest with ffmpeg for each test and checks
 * muxing, reruns and that stream rows are never joined.
 */
#include "cli/links_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "join/join_test_tools.h"
#include "join/test_media_probe.h"
#include "queue/test_file_server.h"
#include "queue/test_stream_media.h"
#include "testing/test_folder.h"
#include "text/gbk_literal.h"

namespace {

// What a FILE* received, read back once it is closed.
struct Captured {
  Path path = WriteNewTempFile({});  // exclusively, apart from tests running at once
  std::FILE* file = std::fopen(path.c_str(), "w+");
  // Flushes first, so everything written so far is in the file before Content reads it by path.
  std::string Text() {
    std::fflush(file);
    return Content(path);
  }
  ~Captured() {
    std::fclose(file);
    std::remove(path.c_str());
  }
};

TEST(ProgressLine, ShowsFilesBytesSpeedAndTimeLeft) {
  QueueProgress progress;
  progress.items.resize(3);
  progress.items[0].state = ItemState::kDone;
  progress.items[1].state = ItemState::kFailed;
  // Fields in order: bytes, total, bytesPerSecond, secondsLeft; 3 MiB of 8 MiB at 1 MiB/s with 75
  // seconds left, shown as 1:15.
  progress.total = {3 << 20, 8 << 20, 1 << 20, 75};
  EXPECT_EQ(ProgressLine(progress), "1/3 files, 1 failed  3.0 MiB of 8.0 MiB  1.0 MiB/s  1:15 left");
  // A total and time left of -1 are unknown, so the "of" and "left" parts are dropped.
  progress.total = {10, -1, 0, -1};
  progress.paused = true;
  EXPECT_EQ(ProgressLine(progress), "1/3 files, 1 failed  10 B  0 B/s  paused");
  progress.paused = false;
  progress.items[1].stream = true;
  progress.items[1].piecesDone = 12;
  progress.items[1].piecesTotal = 300;
  progress.items[2].stream = true;
  progress.items[2].piecesDone = 8;
  progress.items[2].piecesTotal = 8;
  progress.items[2].muxing = true;
  // 12 of 300 plus 8 of 8 gives 20/308 segments; one muxing item is enough for ", muxing".
  EXPECT_EQ(ProgressLine(progress), "1/3 files, 1 failed  20/308 segments, muxing  10 B  0 B/s");
}

TEST(DownloadRows, PrintsOnlyThePathsOfCompleteFiles) {
  FileServer server;
  ServedFile guarded{DistinctBytes(300000)};
  guarded.referer = "http://page/";
  ServedFile gone;
  gone.status = 404;
  const std::vector<AddressRow> rows = {
      {"1", Gbk("视频"), server.Add("/1.mp4", guarded), "Referer: http://page/\r\n"},
      {"2", Gbk("视频"), server.Add("/2.mp4", gone), ""},
      {"3", Gbk("视频"), server.Add("/3.mp4", guarded), "Referer: http://page/\r\n"},
  };
  // A folder that does not exist yet, with a space in its name and no trailing slash, so
  // DownloadRows must make it and add the slash.
  const Path directory = FreshDirectory("links") + "new folder";
  Captured out, err, progress;
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  // Returns 1 since row 2 failed, yet the other two files are written and listed in row order.
  EXPECT_EQ(DownloadRows(rows, directory, false, out.file, err.file, progress.file, options), 1);
  // File names are the title, " - " and the two-digit row id, with the extension of the address.
  EXPECT_EQ(out.Text(), directory + "/视频 - 01.mp4\n" + directory + "/视频 - 03.mp4\n");
  EXPECT_EQ(err.Text(), "polvane-links: " + directory + "/视频 - 02.mp4: HTTP 404\n");
  EXPECT_NE(progress.Text().find("2/3 files, 1 failed"), std::string::npos);
  EXPECT_TRUE(Content(directory + "/视频 - 03.mp4") == server.Content("/3.mp4"));

  // Run again, the complete file is kept and named, not fetched again.
  Captured out2, err2;
  // Same directory and first row: the finished file is found and kept, and no "(2)" copy is made.
  EXPECT_EQ(DownloadRows({rows[0]}, directory, false, out2.file, err2.file, nullptr, options), 0);
  EXPECT_EQ(out2.Text(), directory + "/视频 - 01.mp4\n");
  EXPECT_EQ(err2.Text(), "");
  EXPECT_FALSE(FileExists(directory + "/视频 - 01 (2).mp4"));
}

// Video parts served as the rows of one title: three MPEG-TS segments of one
// recording, as a stream's playlist lists them, and a part of another
// picture size. They are made once for all the tests here.
class JoinedDownload : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held through a static pointer so the media made once outlive each test; TearDownTestSuite
    // removes and deletes it.
    made_ = new Path(FreshDirectory("links"));
    const ToolRun segments = MakeSegments(*made_ + "%d.ts", 4.5, 1.5);
    ASSERT_EQ(segments.exitCode, 0) << segments.err;
    // A part at 320x240, the picture size that differs from the segments, so joining it with them
    // is refused.
    ASSERT_TRUE(MakePart(*made_ + "wide.ts", 1, "320x240", {"-c:v", "libx264", "-c:a", "aac"}));
  }

  static void TearDownTestSuite() {
    std::filesystem::remove_all(*made_);
    delete made_;
  }

  void TearDown() override {
    for (const Path& directory : directories_) std::filesystem::remove_all(directory);
  }

  // A new folder for the downloads, removed after the test.
  Path DownloadFolder() { return directories_.emplace_back(FreshDirectory("links")); }

  // Each name is served from the made files and becomes a row numbered from 1 under the same
  // title, so all rows share one title.
  std::vector<AddressRow> Rows(const std::vector<std::string>& names) {
    std::vector<AddressRow> rows;
    for (const std::string& name : names) {
      const Bytes bytes = ReadWholeFile(*made_ + name);
      rows.push_back({std::to_string(rows.size() + 1), Gbk("视频"),
                      server_.Add("/" + name, ServedFile{std::string(bytes.begin(), bytes.end())}), ""});
    }
    return rows;
  }

  // The span of the segments' packets together: the recording's length.
  static double Recording(const std::vector<std::string>& names) {
    std::vector<ProbedPacket> packets;
    for (const std::string& name : names) {
      const std::vector<ProbedPacket> own = Packets(*made_ + name);
      packets.insert(packets.end(), own.begin(), own.end());
    }
    return Span(packets);
  }

  static Path* made_;
  FileServer server_;
  std::vector<Path> directories_;
};

Path* JoinedDownload::made_ = nullptr;

TEST_F(JoinedDownload, JoinsThePartsIntoOnePlayableVideoAndPrintsItLast) {
  const Path directory = DownloadFolder();
  Captured out, err, progress;
  // With join set, the three part paths come first and the joined video's path last.
  EXPECT_EQ(DownloadRows(Rows({"0.ts", "1.ts", "2.ts"}), directory, true, out.file, err.file, progress.file), 0);
  EXPECT_EQ(err.Text(), "");
  // The joined video takes the title alone with the parts' extension, beside the parts.
  EXPECT_EQ(out.Text(), directory + "视频 - 01.ts\n" + directory + "视频 - 02.ts\n" + directory + "视频 - 03.ts\n" +
                            directory + "视频.ts\n");
  EXPECT_NE(progress.Text().find("joining"), std::string::npos);
  // The segments' times run on, so the joined video is as long as the recording, without holes.
  EXPECT_NEAR(Duration(directory + "视频.ts"), Recording({"0.ts", "1.ts", "2.ts"}), 0.04);
  EXPECT_LE(LongestHole(Packets(directory + "视频.ts")), 0.04);
  // ffmpeg decodes the whole joined file into the null muxer; any decode error would show on err.
  const ToolRun decoded = RunTool({"ffmpeg", "-v", "error", "-i", directory + "视频.ts", "-f", "null", "-"});
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_EQ(decoded.err, "");
  EXPECT_TRUE(Content(directory + "视频 - 02.ts") == server_.Content("/1.ts")) << "the parts stay";
}

TEST_F(JoinedDownload, PartsThatCannotBeJoinedStayAndTheReasonIsSaid) {
  const Path directory = DownloadFolder();
  Captured out, err;
  // Both parts download, so their paths are listed, but the join fails and 1 is returned.
  EXPECT_EQ(DownloadRows(Rows({"0.ts", "wide.ts"}), directory, true, out.file, err.file, nullptr), 1);
  EXPECT_EQ(out.Text(), directory + "视频 - 01.ts\n" + directory + "视频 - 02.ts\n");
  EXPECT_NE(err.Text().find("polvane-links: the parts were not joined: "), std::string::npos) << err.Text();
  // The message names the differing part by its file name.
  EXPECT_NE(err.Text().find("视频 - 02.ts"), std::string::npos) << "names the part that differs";
  EXPECT_FALSE(FileExists(directory + "视频.ts"));
}

TEST_F(JoinedDownload, NothingIsJoinedWhenAPartFailed) {
  const Path directory = DownloadFolder();
  ServedFile gone;
  gone.status = 404;
  std::vector<AddressRow> rows = Rows({"0.ts", "1.ts"});
  // Only the second row's address is swapped for a 404, so one part is missing.
  rows[1].address = server_.Add("/gone.ts", gone);
  Captured out, err;
  EXPECT_EQ(DownloadRows(rows, directory, true, out.file, err.file, nullptr), 1);
  EXPECT_EQ(out.Text(), directory + "视频 - 01.ts\n");
  // No join is tried; the missing part alone is the reason given.
  EXPECT_NE(err.Text().find("not joined, since not every part arrived"), std::string::npos) << err.Text();
  EXPECT_FALSE(FileExists(directory + "视频.ts"));
}

// A single part is not joined: only its own path is written, and the call still returns 0.
TEST_F(JoinedDownload, OnePartIsTheWholeVideoAlready) {
  const Path directory = DownloadFolder();
  Captured out, err;
  EXPECT_EQ(DownloadRows(Rows({"0.ts"}), directory, true, out.file, err.file, nullptr), 0);
  EXPECT_EQ(out.Text(), directory + "视频 - 01.ts\n");
}

}  // namespace

namespace {

// Two videos served as streams, as the service lists them: one HLS stream
// and one DASH manifest whose picture and sound are two rows of a group.
class StreamRowsDownload : public testing::Test {
 protected:
  // Media are made again for every test here, since SetUp runs per test, unlike JoinedDownload's
  // suite setup.
  void SetUp() override {
    media_ = FreshDirectory();
    ASSERT_EQ(::mkdir((media_ + "hls").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((media_ + "dash").c_str(), 0700), 0);
    // HLS with one-second segments and a VOD playlist, the segments written as s0.ts onward beside
    // index.m3u8.
    const ToolRun hls = RunFfmpegIn(media_ + "hls", Joined(Joined(TestRecording(2), kTestCodecs),
                                                           {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                                                            "-hls_segment_filename", "s%d.ts", "index.m3u8"}));
    ASSERT_EQ(hls.exitCode, 0) << hls.err;
    // The DASH output puts video and audio into two adaptation sets, ids 0 and 1, which the
    // picture and sound rows name.
    const ToolRun dash = RunFfmpegIn(
        media_ + "dash", Joined(TestRecording(2), {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset",
                                                   "veryfast", "-g", "25", "-c:a", "aac", "-shortest", "-f", "dash",
                                                   "-seg_duration", "1", "-adaptation_sets",
                                                   "id=0,streams=v id=1,streams=a", "manifest.mpd"}));
    ASSERT_EQ(dash.exitCode, 0) << dash.err;
    const std::string hlsBase = ServeFolder(server_, media_ + "hls", "/hls/");
    const std::string dashBase = ServeFolder(server_, media_ + "dash", "/dash/");
    AddressRow hlsRow{"1", Gbk("视频"), hlsBase + "index.m3u8", ""};
    hlsRow.stream.kind = StreamKind::kHls;
    // Rows 2 and 3 share the manifest address and group "2"; they become one file, so three rows
    // give two paths.
    AddressRow picture{"2", Gbk("视频"), dashBase + "manifest.mpd", ""};
    picture.stream = LinkStream{StreamKind::kDash, "0", TrackRole::kVideo, "2"};
    AddressRow sound{"3", Gbk("视频"), dashBase + "manifest.mpd", ""};
    sound.stream = LinkStream{StreamKind::kDash, "1", TrackRole::kAudio, "2"};
    rows_ = {hlsRow, picture, sound};
  }
  void TearDown() override {
    std::filesystem::remove_all(media_);
    for (const Path& directory : directories_) std::filesystem::remove_all(directory);
  }
  Path DownloadFolder() { return directories_.emplace_back(FreshDirectory()); }

  Path media_;
  FileServer server_;
  std::vector<AddressRow> rows_;
  std::vector<Path> directories_;
};

TEST_F(StreamRowsDownload, EachStreamRowIsOneFinishedVideoAndPictureAndSoundAreMuxed) {
  const Path directory = DownloadFolder();
  Captured out, err, progress;
  EXPECT_EQ(DownloadRows(rows_, directory, false, out.file, err.file, progress.file), 0);
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(out.Text(), directory + "视频 - 01.mp4\n" + directory + "视频 - 02.mp4\n");
  EXPECT_NE(progress.Text().find("2/2 files"), std::string::npos);
  EXPECT_NE(progress.Text().find(" segments"), std::string::npos);
  EXPECT_EQ(StreamKinds(directory + "视频 - 01.mp4"), "video,audio");
  EXPECT_EQ(StreamKinds(directory + "视频 - 02.mp4"), "video,audio") << "the picture and sound rows muxed";
  // The HLS download decodes to as many pictures as the source playlist.
  EXPECT_EQ(DecodeFrames(directory + "视频 - 01.mp4").pictures, DecodeFrames(media_ + "hls/index.m3u8").pictures);
  EXPECT_EQ(DecodeFrames(directory + "视频 - 02.mp4").errors, "");
}

TEST_F(StreamRowsDownload, ARerunKeepsTheFinishedVideosAndFetchesNothing) {
  const Path directory = DownloadFolder();
  Captured out, err;
  ASSERT_EQ(DownloadRows(rows_, directory, false, out.file, err.file, nullptr), 0);
  // Requests counted so far, so only those of the rerun are checked below.
  const std::size_t asked = server_.server().requests().size();
  Captured again, againErr;
  EXPECT_EQ(DownloadRows(rows_, directory, false, again.file, againErr.file, nullptr), 0);
  EXPECT_EQ(againErr.Text(), "");
  EXPECT_EQ(again.Text(), directory + "视频 - 01.mp4\n" + directory + "视频 - 02.mp4\n");
  EXPECT_FALSE(FileExists(directory + "视频 - 01 (2).mp4"));
  EXPECT_FALSE(FileExists(directory + "视频 - 02 (2).mp4"));
  for (std::size_t i = asked; i < server_.server().requests().size(); ++i) {
    const std::string target = server_.server().requests()[i].target;
    // On a rerun only the playlist and manifest may be asked for again; any segment request fails
    // the test.
    EXPECT_TRUE(target == "/hls/index.m3u8" || target == "/dash/manifest.mpd") << target << " fetched again";
  }
}

TEST_F(StreamRowsDownload, DifferentVideosAreNeverJoinedAndItIsSaid) {
  const Path directory = DownloadFolder();
  Captured out, err;
  EXPECT_EQ(DownloadRows(rows_, directory, true, out.file, err.file, nullptr), 0);
  EXPECT_EQ(out.Text(), directory + "视频 - 01.mp4\n" + directory + "视频 - 02.mp4\n");
  // Two stream rows of different videos are not joined; the reason goes to err, yet the call
  // returns 0.
  EXPECT_EQ(err.Text(),
            "polvane-links: the files were not joined: the 2 rows are different videos (each stream is a whole video)\n");
  EXPECT_FALSE(FileExists(directory + "视频.mp4"));
}

}  // namespace
