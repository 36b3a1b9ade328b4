/*
 * Tests JoinFiles end to end on small media files that are made on demand and then probed for
 * packets, durations and decode errors. The fixture keeps one suite-wide folder of parts, built
 * lazily by Part through Make's recipes, so each test pays only for the parts it names, while
 * outputs go into folders of their own. Table-driven cases cover joins in each container, refusals
 * and mismatches with their exact GBK messages, cancelling before and during a join, and what
 * happens to an existing output name. Two further checks inspect the MP4 box order and a directly
 * opened JoinInput.
 */
#include "join/join_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

extern "C" {
#include <libavformat/avformat.h>
}

#include "join/join_input.h"
#include "join/join_test_tools.h"
#include "join/test_media_probe.h"
#include "testing/test_folder.h"
#include "text/code_page.h"

namespace {

// ffmpeg arguments shared by most recipes: H.264 picture with a keyframe at least every 25 frames
// (-g) and AAC sound.
const std::vector<std::string> kH264Aac = {"-c:v", "libx264", "-g", "25", "-c:a", "aac"};

// The names of the top-level boxes of an MP4 file, in order.
std::vector<std::string> TopLevelBoxes(const Path& path) {
  std::vector<std::string> boxes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return boxes;
  unsigned char header[16];
  long at = 0;
  // Each pass seeks to the next box and reads its 8-byte header; the walk ends when the seek fails
  // or fewer than 8 bytes remain, as at the end of the file.
  while (std::fseek(file, at, SEEK_SET) == 0 && std::fread(header, 1, 8, file) == 8) {
    // The first four bytes are the box size, big-endian; e.g. 00 00 00 20 gives 32, so the next
    // box starts 32 bytes on. The next four are the type, kept as the name.
    std::uint64_t size = (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    // A size of 1 means a 64-bit size follows in the next eight bytes.
    if (size == 1) {
      if (std::fread(header + 8, 1, 8, file) != 8) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
    }
    // A size under 8, including 0 (a box running to the end of the file), cannot be stepped over,
    // so the walk stops there rather than looping.
    if (size < 8) break;
    at += static_cast<long>(size);
  }
  std::fclose(file);
  return boxes;
}

// Gbk turns a UTF-8 expectation into the encoding results carry; Utf8 turns a result's message
// back so failure output is readable.
std::string Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8); }
std::string Utf8(const std::string& gbk) { return GbkToUtf8(gbk); }

class JoinFilesTest : public ::testing::Test {
 protected:
  // The parts are made when a test first asks for them, once for the suite:
  // each test runs in a process of its own and needs only a few of them.
  static void SetUpTestSuite() { parts_ = new TestFolder(); }
  static void TearDownTestSuite() {
    delete parts_;
    parts_ = nullptr;
  }

  // The part called `name`, made on first use; a name no recipe knows (a part
  // that is missing on purpose) is only a path.
  static Path Part(const std::string& name) {
    const Path path = parts_->In(name);
    // Made only when the file is absent, so each part is built at most once per suite; Make may
    // call Part again for the whole file a cut-off copy needs.
    if (!std::filesystem::exists(path)) Make(name);
    return path;
  }

  static void Make(const std::string& name) {
    struct Recipe {
      double seconds;
      std::string size;
      std::vector<std::string> codecs;
      // Sample rate of the sound; only rate.mp4 changes it, to give the sample-rate mismatch.
      int rate = 44100;
    };
    static const std::map<std::string, Recipe> recipes = {
        {"a1.mp4", {2, "160x120", kH264Aac}},
        {"a2.mp4", {1.5, "160x120", kH264Aac}},
        {"a3.mp4", {2.5, "160x120", kH264Aac}},
        {"b1.flv", {2, "160x120", kH264Aac}},
        {"b2.flv", {1, "160x120", kH264Aac}},
        {"b3.flv", {2, "160x120", kH264Aac}},
        {"c1.mkv", {2, "160x120", {"-c:v", "mpeg4", "-c:a", "mp2"}}},
        {"c2.mkv", {1.5, "160x120", {"-c:v", "mpeg4", "-c:a", "mp2"}}},
        {"wide.mp4", {1, "320x240", kH264Aac}},
        {"mpeg4.mp4", {1, "160x120", {"-c:v", "mpeg4", "-c:a", "aac"}}},
        {"rate.mp4", {1, "160x120", kH264Aac, 22050}},
        {"other.flv", {1, "160x120", kH264Aac}},
        {"front.mp4", {2, "160x120", {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"}}},
    };
    // Cut-off copies: the first half of a whole part.
    static const std::map<std::string, std::string> halves = {
        {"cut.mp4", "a1.mp4"}, {"cutfront.mp4", "front.mp4"}, {"cut.flv", "b1.flv"}, {"cut.mkv", "c1.mkv"}};
    const Path path = parts_->In(name);
    if (const auto recipe = recipes.find(name); recipe != recipes.end()) {
      const Recipe& r = recipe->second;
      EXPECT_TRUE(MakePart(path, r.seconds, r.size, r.codecs, r.rate)) << name;
    } else if (const auto half = halves.find(name); half != halves.end()) {
      // Half of the whole part's bytes, rounded down: a 1001-byte part gives a 500-byte copy
      // ending mid-stream.
      const std::string content = Content(Part(half->second));
      parts_->Put(name, content.substr(0, content.size() / 2));
    } else if (name == "s0.ts" || name == "s1.ts" || name == "s2.ts") {
      // Three segments of one recording, their times running on from one to the next.
      const ToolRun segments = MakeSegments(parts_->In("s%d.ts"), 6, 2);
      EXPECT_EQ(segments.exitCode, 0) << segments.err;
    } else if (name == "tone.m4a") {
      // One second of a sine tone in AAC with no picture, for the sound-only refusal.
      const ToolRun tone =
          RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path});
      EXPECT_EQ(tone.exitCode, 0) << tone.err;
    } else if (name == "notes.txt") {
      // Text whose format cannot be recognized, for the no-video refusal; the zero-byte file below
      // gives the empty-file refusal.
      parts_->Put(name, "not a video at all\n");
    } else if (name == "empty.mp4") {
      parts_->Put(name, "");
    }
  }

  // Paths of the named parts in the order given, making any not yet built.
  static std::vector<Path> PartsNamed(const std::vector<std::string>& names) {
    std::vector<Path> paths;
    for (const std::string& name : names) paths.push_back(Part(name));
    return paths;
  }

  // Shared by all tests of the suite and built lazily; out_ below is a fresh folder per test for
  // outputs and special files.
  static TestFolder* parts_;
  TestFolder out_;
};

TestFolder* JoinFilesTest::parts_ = nullptr;

TEST_F(JoinFilesTest, JoinsPartsIntoOnePlayableFile) {
  // Each case joins its parts into a new folder and compares the result with the parts probed one
  // by one.
  const struct {
    const char* name;
    std::vector<std::string> parts;
    std::string output;
    // ffprobe's duration is the span of the packets, so durations add up too.
    // (An MP4 part's duration leaves out the sound that only primes the
    // decoder, which the later parts keep in the joined file; an FLV part's
    // counts the time before its first packet.)
    bool durationIsSpan;
    // The parts' times run on from one to the next (segments of one
    // recording): the joined file keeps them, so it spans what the recording
    // spans, where parts that each start again are placed end to end.
    bool timesRunOn;
  } cases[] = {
      {"three MP4 parts", {"a1.mp4", "a2.mp4", "a3.mp4"}, "joined.mp4", false, false},
      {"three FLV parts", {"b1.flv", "b2.flv", "b3.flv"}, "joined.flv", false, false},
      {"three TS segments", {"s0.ts", "s1.ts", "s2.ts"}, "joined.ts", true, true},
      {"two Matroska parts", {"c1.mkv", "c2.mkv"}, "joined.mkv", true, false},
      {"one part", {"a2.mp4"}, "joined.mp4", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder out;
    const Path output = out.In(c.output);
    const std::vector<Path> parts = PartsNamed(c.parts);
    JoinProgress progress;
    const JoinResult result = JoinFiles(parts, output, progress);
    ASSERT_EQ(result.status, JoinStatus::kJoined) << Utf8(result.message);
    EXPECT_EQ(result.file, output);
    EXPECT_TRUE(result.message.empty());
    // The folder must hold only the output: the hidden name it was written under is gone.
    EXPECT_EQ(out.Names(), std::vector<std::string>{c.output});
    // Progress ends with done equal to total, the sum of the parts' sizes.
    EXPECT_EQ(progress.done.load(), progress.total.load());

    double duration = 0;
    double span = 0;
    std::vector<ProbedPacket> all;
    for (const Path& part : parts) {
      duration += Duration(part);
      const std::vector<ProbedPacket> partPackets = Packets(part);
      span += Span(partPackets);
      all.insert(all.end(), partPackets.begin(), partPackets.end());
    }
    const std::size_t packets = all.size();
    // Parts that run on are measured as one packet list, since the joined file keeps their own
    // times; the expected duration is then that same span.
    if (c.timesRunOn) {
      span = Span(all);
      duration = span;
    }
    const std::vector<ProbedPacket> joined = Packets(output);
    EXPECT_NEAR(Span(joined), span, kTestFrame);
    if (c.durationIsSpan) {
      EXPECT_NEAR(Duration(output), duration, kTestFrame);
    }
    // A part made alone starts its sound a little before its picture and
    // ends it a little after, so where such parts meet, the picture waits
    // for the sound to continue without overlap; segments have no hole.
    EXPECT_LE(LongestHole(joined), c.timesRunOn ? kTestFrame : 2 * kTestFrame);
    if (c.timesRunOn) {
      EXPECT_EQ(Shifts(all, joined), 1u) << "the parts' times were moved apart";
    }
    EXPECT_EQ(FormatName(output), FormatName(parts.front()));
    // Packets are copied, not decoded, so the joined file holds exactly as many as the parts
    // together.
    EXPECT_EQ(joined.size(), packets);
    std::map<int, double> lastDts;
    // Within each stream the decoding times must never go back; packets without one (N/A) are
    // skipped.
    for (std::size_t i = 0; i < joined.size(); ++i) {
      if (joined[i].dts == "N/A") continue;
      const double dts = std::atof(joined[i].dts.c_str());
      auto last = lastDts.find(joined[i].stream);
      if (last != lastDts.end()) {
        EXPECT_GE(dts, last->second) << "packet " << i << " of stream " << joined[i].stream;
      }
      lastDts[joined[i].stream] = dts;
    }
    // Every case has two streams, picture and sound, so exactly two must have been seen.
    EXPECT_EQ(lastDts.size(), 2u);
    EXPECT_EQ(DecodeErrors(output), "");
  }
}

// The joined MP4 puts its moov index before the mdat media data, though these parts were made
// without +faststart.
TEST_F(JoinFilesTest, MP4OutputHasItsIndexAtTheFront) {
  const Path output = out_.In("joined.mp4");
  JoinProgress progress;
  ASSERT_EQ(JoinFiles(PartsNamed({"a1.mp4", "a2.mp4"}), output, progress).status, JoinStatus::kJoined);
  const std::vector<std::string> boxes = TopLevelBoxes(output);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat);
}

TEST_F(JoinFilesTest, RefusesPartsThatCannotBeJoinedAndWritesNothing) {
  // A fifo and a folder with video names give the pipe and folder cases, which Part cannot make.
  ASSERT_EQ(::mkfifo(out_.In("pipe.mp4").c_str(), 0600), 0);
  ::mkdir(out_.In("folder.mp4").c_str(), 0700);
  // The cut-off MP4 cases differ: without +faststart the index sits at the end, so half a file has
  // none and cannot be read, while with it in front the half opens and ends early.
  const struct {
    const char* name;
    std::vector<Path> parts;
    JoinStatus status;
    Path file;
    std::string message;  // UTF-8
  } cases[] = {
      {"other picture size", {Part("a1.mp4"), Part("a2.mp4"), Part("wide.mp4")}, JoinStatus::kMismatch,
       Part("wide.mp4"), "第 1 路流的画面大小不同（320x240，第一个文件是 160x120）"},
      {"other codec", {Part("a1.mp4"), Part("mpeg4.mp4")}, JoinStatus::kMismatch, Part("mpeg4.mp4"),
       "第 1 路流的编码不同（mpeg4，第一个文件是 h264）"},
      {"other sample rate", {Part("a1.mp4"), Part("rate.mp4")}, JoinStatus::kMismatch, Part("rate.mp4"),
       "第 2 路流的采样率不同（22050 Hz，第一个文件是 44100 Hz）"},
      {"other container", {Part("a1.mp4"), Part("other.flv")}, JoinStatus::kMismatch, Part("other.flv"),
       "容器格式不同（flv，第一个文件是 mp4）"},
      {"sound only", {Part("a1.mp4"), Part("tone.m4a")}, JoinStatus::kRefused, Part("tone.m4a"), "文件中没有视频"},
      {"cut-off MP4", {Part("a1.mp4"), Part("cut.mp4")}, JoinStatus::kRefused, Part("cut.mp4"),
       "文件不完整或已损坏"},
      {"cut-off MP4 with its index in front", {Part("front.mp4"), Part("cutfront.mp4")}, JoinStatus::kRefused,
       Part("cutfront.mp4"), "文件不完整，可能没有下载完"},
      {"cut-off FLV", {Part("b1.flv"), Part("cut.flv")}, JoinStatus::kRefused, Part("cut.flv"),
       "文件不完整，可能没有下载完"},
      {"cut-off Matroska", {Part("c1.mkv"), Part("cut.mkv")}, JoinStatus::kRefused, Part("cut.mkv"),
       "文件不完整，可能没有下载完"},
      {"empty file", {Part("a1.mp4"), Part("empty.mp4")}, JoinStatus::kRefused, Part("empty.mp4"), "文件是空的"},
      {"no video", {Part("notes.txt"), Part("a1.mp4")}, JoinStatus::kRefused, Part("notes.txt"),
       "不是视频文件（无法识别它的格式）"},
      {"missing file", {Part("a1.mp4"), Part("gone.mp4")}, JoinStatus::kUnreadable, Part("gone.mp4"),
       "文件或文件夹不存在"},
      {"folder", {Part("a1.mp4"), out_.In("folder.mp4")}, JoinStatus::kUnreadable, out_.In("folder.mp4"),
       "这是一个文件夹"},
      {"pipe", {Part("a1.mp4"), out_.In("pipe.mp4")}, JoinStatus::kUnreadable, out_.In("pipe.mp4"),
       "这不是一个普通文件"},
      {"nothing listed", {}, JoinStatus::kRefused, Path(), "没有要合并的文件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder out;
    // Each case starts with an earlier output under the name, so a failure that touched it would
    // show.
    const Path output = out.Put("joined.mp4", "earlier");
    JoinProgress progress;
    // An earlier output that the join would replace stays as it was.
    const JoinResult result = JoinFiles(c.parts, output, progress, JoinOutputRule::kReplaceExisting);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.file, c.file);
    EXPECT_EQ(result.message, Gbk(c.message));
    // After any failure the earlier output keeps its content and no other file, such as a hidden
    // working copy, is left.
    EXPECT_EQ(Content(output), "earlier");
    EXPECT_EQ(out.Names(), std::vector<std::string>{"joined.mp4"});
  }
}

TEST_F(JoinFilesTest, CancelMidwayLeavesNothing) {
  const Path output = out_.In("joined.flv");
  const std::vector<Path> parts = PartsNamed({"b1.flv", "b2.flv", "b3.flv"});
  // Bytes of the first part: once done passes this, the join is reading the second part.
  const std::int64_t firstSize = static_cast<std::int64_t>(std::filesystem::file_size(parts[0]));
  JoinProgress progress;
  bool cancelledInSecondPart = false;
  // Called after each packet written; it sets cancel once, the first time done passes the first
  // part, and the join must stop at its next packet.
  progress.onPacket = [&](std::int64_t done) {
    if (done > firstSize && !progress.cancel.load()) {
      cancelledInSecondPart = true;
      progress.cancel.store(true);
    }
  };
  const JoinResult result = JoinFiles(parts, output, progress);
  EXPECT_TRUE(cancelledInSecondPart);
  EXPECT_EQ(result.status, JoinStatus::kCancelled);
  EXPECT_TRUE(result.message.empty());
  // The output folder stays empty: nothing written under a hidden name remains.
  EXPECT_TRUE(out_.Names().empty());
}

TEST_F(JoinFilesTest, CancelBeforeTheStartLeavesNothing) {
  JoinProgress progress;
  // Cancel is set before the call, so JoinFiles returns while still examining the parts, before
  // any output exists.
  progress.cancel.store(true);
  const JoinResult result = JoinFiles(PartsNamed({"a1.mp4", "a2.mp4"}), out_.In("joined.mp4"), progress);
  EXPECT_EQ(result.status, JoinStatus::kCancelled);
  EXPECT_TRUE(out_.Names().empty());
}

TEST_F(JoinFilesTest, NeverReplacesAFileUnlessToldTo) {
  const std::vector<Path> parts = PartsNamed({"b1.flv", "b2.flv"});
  const struct {
    const char* name;
    bool before;  // the name is taken before the join starts, else while it runs
    JoinOutputRule rule;
    JoinStatus status;
  } rows[] = {
      {"taken before", true, JoinOutputRule::kKeepExisting, JoinStatus::kWriteFailed},
      {"taken meanwhile", false, JoinOutputRule::kKeepExisting, JoinStatus::kWriteFailed},
      {"taken meanwhile, to be replaced", false, JoinOutputRule::kReplaceExisting, JoinStatus::kJoined},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder out;
    const Path output = out.In("joined.flv");
    if (row.before) out.Put("joined.flv", "theirs");
    JoinProgress progress;
    // Runs after each packet: while the output's name is free, another file takes it, which gives
    // the name taken meanwhile; once it exists nothing more is put.
    progress.onPacket = [&](std::int64_t) {
      if (!FileExists(output)) out.Put("joined.flv", "theirs");
    };
    const JoinResult result = JoinFiles(parts, output, progress, row.rule);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(out.Names(), std::vector<std::string>{"joined.flv"});
    // Keeping the existing file fails with the same-name message and leaves that file as it was;
    // replacing it puts the joined output under the name.
    if (row.status == JoinStatus::kWriteFailed) {
      EXPECT_EQ(result.message, Gbk("同名文件已存在"));
      EXPECT_EQ(Content(output), "theirs");
    } else {
      EXPECT_NE(Content(output), "theirs");
    }
  }
}

TEST_F(JoinFilesTest, OpensPartsReadingNothingButFiles) {
  JoinResult failure;
  const std::atomic<bool> cancel{false};
  const std::unique_ptr<JoinInput> input = JoinInput::Open(JoinPiece{Part("s0.ts")}, InputUse::kJoin, cancel, failure);
  ASSERT_NE(input, nullptr) << Utf8(failure.message);
  // The context's protocol whitelist must be set and be exactly "file", so the demuxer can open
  // nothing but local files.
  ASSERT_NE(input->format()->protocol_whitelist, nullptr);
  EXPECT_STREQ(input->format()->protocol_whitelist, "file");
}

TEST_F(JoinFilesTest, AMissingOutputFolderIsAWriteFailure) {
  // The output's folder does not exist, so writing fails with file set to the output and the
  // not-found message.
  const Path output = out_.In("nowhere/joined.mp4");
  JoinProgress progress;
  const JoinResult result = JoinFiles(PartsNamed({"a1.mp4"}), output, progress);
  EXPECT_EQ(result.status, JoinStatus::kWriteFailed);
  EXPECT_EQ(result.file, output);
  EXPECT_EQ(result.message, Gbk("文件或文件夹不存在"));
}

}  // namespace
