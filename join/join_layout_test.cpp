/*
 * Tests LayoutDifference on plain layouts: one table changes one property of a two-stream mp4
 * layout per case and checks the message naming the first difference, and a second test shows that
 * setup bytes are ignored for a container that does not keep them in its header. Video and Audio
 * build the stream records, leaving the fields of the other kind at zero.
 */
#include "join/join_layout.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace {

StreamLayout Video(const std::string& codec, int width, int height, const std::string& setup = "") {
  StreamLayout stream;
  stream.kind = MediaKind::kVideo;
  stream.codec = codec;
  stream.width = width;
  stream.height = height;
  stream.extradata = setup;
  return stream;
}

StreamLayout Audio(const std::string& codec, int rate, int channels) {
  StreamLayout stream;
  stream.kind = MediaKind::kAudio;
  stream.codec = codec;
  stream.sampleRate = rate;
  stream.channels = channels;
  return stream;
}

TEST(LayoutDifference, NamesTheFirstDifference) {
  // The first part keeps setup bytes in its header, so the "codec setup" case below is reported.
  const PartLayout first{"mp4", true, {Video("h264", 160, 120, "sps"), Audio("aac", 44100, 2)}};
  const struct {
    const char* name;
    PartLayout part;
    std::string difference;  // UTF-8
  } cases[] = {
      {"same", first, ""},
      {"container", {"flv", true, first.streams}, "容器格式不同（flv，第一个文件是 mp4）"},
      {"stream count", {"mp4", true, {first.streams[0]}}, "流的数目不同（1 路，第一个文件是 2 路）"},
      {"kind", {"mp4", true, {Audio("aac", 44100, 2), first.streams[1]}},
       "第 1 路流的类型不同（音频，第一个文件是 视频）"},
      {"codec", {"mp4", true, {Video("hevc", 160, 120, "sps"), first.streams[1]}},
       "第 1 路流的编码不同（hevc，第一个文件是 h264）"},
      {"picture size", {"mp4", true, {Video("h264", 160, 90, "sps"), first.streams[1]}},
       "第 1 路流的画面大小不同（160x90，第一个文件是 160x120）"},
      {"sample rate", {"mp4", true, {first.streams[0], Audio("aac", 48000, 2)}},
       "第 2 路流的采样率不同（48000 Hz，第一个文件是 44100 Hz）"},
      {"channels", {"mp4", true, {first.streams[0], Audio("aac", 44100, 1)}},
       "第 2 路流的声道数不同（1，第一个文件是 2）"},
      {"codec setup", {"mp4", true, {Video("h264", 160, 120, "other"), first.streams[1]}},
       "第 1 路流的编码参数不同"},
      {"codec and size: the codec is named", {"mp4", true, {Video("hevc", 320, 240), first.streams[1]}},
       "第 1 路流的编码不同（hevc，第一个文件是 h264）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Expected texts are written in UTF-8 and converted before comparing with the function's GBK
    // output.
    EXPECT_EQ(LayoutDifference(first, c.part), Utf8ToAnsi(c.difference));
  }
}

// Both parts are mpegts with compareSetup false, so differing setup bytes "a" and "b" still give
// an empty result.
TEST(LayoutDifference, SetupIsComparedOnlyWhereTheHeaderKeepsIt) {
  const PartLayout first{"mpegts", false, {Video("h264", 160, 120, "a")}};
  const PartLayout part{"mpegts", false, {Video("h264", 160, 120, "b")}};
  EXPECT_EQ(LayoutDifference(first, part), "");
}

}  // namespace
