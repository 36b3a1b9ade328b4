#include "streams/media_codecs.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaCodecs, TellPictureFromSound) {
  struct Row {
    const char* name;
    const char* codecs;
    bool video;
    bool audio;
  };
  const Row rows[] = {
      {"H.264 and AAC", "avc1.64001f,mp4a.40.2", true, true},
      {"blanks and case", " AVC1.64001F , Mp4a.40.2 ", true, true},
      {"H.265", "hvc1.1.6.L93.B0", true, false},
      {"AV1", "av01.0.04M.08", true, false},
      {"VP9 and Opus", "vp09.00.10.08,opus", true, true},
      {"AC-3", "ac-3", false, true},
      {"FLAC", "fLaC", false, true},
      {"subtitles", "wvtt", false, false},
      {"empty", "", false, false},
      {"a prefix is no codec", "avc", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CodecsHaveVideo(row.codecs), row.video);
    EXPECT_EQ(CodecsHaveAudio(row.codecs), row.audio);
  }
}

}  // namespace
