/*
 * Checks ContainerFor's choices over a table of stream lists. The table covers each container's
 * codecs, sound alone, a data stream that is not counted, and mixes that only Matroska accepts.
 */
#include "join/output_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only kind and codec are set, and ContainerFor reads nothing else.
StreamLayout Stream(MediaKind kind, const std::string& codec) {
  StreamLayout stream;
  stream.kind = kind;
  stream.codec = codec;
  return stream;
}

StreamLayout Video(const std::string& codec) { return Stream(MediaKind::kVideo, codec); }
StreamLayout Audio(const std::string& codec) { return Stream(MediaKind::kAudio, codec); }

// Opus alone gives .m4a rather than .webm, because MP4 also takes Opus and is tried first; Vorbis
// alone is not on MP4's list, so it goes to WebM.
TEST(ContainerFor, MP4WhereItHoldsTheCodecsElseWebMElseMatroska) {
  const struct {
    const char* name;
    std::vector<StreamLayout> streams;
    std::string muxer;
    std::string extension;
  } cases[] = {
      {"H.264 and AAC", {Video("h264"), Audio("aac")}, "mp4", ".mp4"},
      {"H.265 and MP3", {Video("hevc"), Audio("mp3")}, "mp4", ".mp4"},
      {"AV1 and Opus", {Video("av1"), Audio("opus")}, "mp4", ".mp4"},
      {"picture alone", {Video("h264")}, "mp4", ".mp4"},
      {"AAC alone", {Audio("aac")}, "mp4", ".m4a"},
      {"a data stream is not counted", {Video("h264"), Audio("aac"), Stream(MediaKind::kOther, "timed_id3")},
       "mp4", ".mp4"},
      {"VP9 and Opus", {Video("vp9"), Audio("opus")}, "webm", ".webm"},
      {"VP8 and Vorbis", {Video("vp8"), Audio("vorbis")}, "webm", ".webm"},
      {"Vorbis alone", {Audio("vorbis")}, "webm", ".webm"},
      {"Opus alone", {Audio("opus")}, "mp4", ".m4a"},
      {"H.264 and Vorbis", {Video("h264"), Audio("vorbis")}, "matroska", ".mkv"},
      {"VP9 and AAC", {Video("vp9"), Audio("aac")}, "matroska", ".mkv"},
      {"MPEG-4 part 2", {Video("mpeg4"), Audio("mp2")}, "matroska", ".mkv"},
      {"FLAC alone", {Audio("flac")}, "matroska", ".mka"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputContainer container = ContainerFor(c.streams);
    // container.muxer is a C string, and comparing it with a std::string compares the text, not
    // the pointer.
    EXPECT_EQ(container.muxer, c.muxer);
    EXPECT_EQ(container.extension, c.extension);
  }
}

}  // namespace
