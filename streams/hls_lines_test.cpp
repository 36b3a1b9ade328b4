/*
 * Checks the line splitter, the attribute-list reader and the tag matchers against small literal
 * inputs, each test standing alone.
 */
#include "streams/hls_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(HlsLines, SplitsTrimmedLinesOfAPlaylistOnly) {
  // A byte order mark before #EXTM3U is allowed, CRLF and LF both end lines, blanks and tabs
  // around a line are trimmed and the empty lines vanish, leaving three views.
  const auto lines = HlsLines("\xEF\xBB\xBF#EXTM3U\r\n  #EXTINF:1,\t\r\n\r\n\nseg.ts");
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string_view>{"#EXTM3U", "#EXTINF:1,", "seg.ts"}));
  EXPECT_FALSE(HlsLines("<html>"));
  EXPECT_FALSE(HlsLines(""));
  // A leading blank before #EXTM3U is not trimmed away for the header check, so this text is
  // refused.
  EXPECT_FALSE(HlsLines(" #EXTM3U"));
}

TEST(HlsAttributes, ReadsQuotedAndPlainValues) {
  struct Row {
    const char* name;
    const char* line;
    const char* key;
    const char* value;
    bool present;
  };
  const Row rows[] = {
      {"plain", "#EXT-X-STREAM-INF:BANDWIDTH=100,RESOLUTION=1x2", "RESOLUTION", "1x2", true},
      {"quoted with commas", "#EXT-X-STREAM-INF:CODECS=\"avc1.4d,mp4a.40.2\",BANDWIDTH=5", "CODECS",
       "avc1.4d,mp4a.40.2", true},
      {"after a quoted value", "#EXT-X-STREAM-INF:CODECS=\"a,b\",BANDWIDTH=5", "BANDWIDTH", "5", true},
      {"blank after comma", "#EXT-X-KEY:METHOD=AES-128, URI=\"k\"", "URI", "k", true},
      {"missing", "#EXT-X-KEY:METHOD=NONE", "URI", "", false},
      {"unclosed quote", "#EXT-X-MAP:URI=\"init.mp4", "URI", "init.mp4", true},
      {"empty value", "#EXT-X-KEY:IV=,METHOD=NONE", "METHOD", "NONE", true},
      {"no name is not a prefix", "#EXT-X-MEDIA:NAME=\"x\",GROUP-ID=\"g\"", "ID", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HlsAttributes attributes(row.line);
    EXPECT_EQ(attributes.Get(row.key), row.value);
    EXPECT_EQ(attributes.Has(row.key), row.present);
  }
}

TEST(HlsTags, MatchWholeTagNames) {
  EXPECT_TRUE(IsHlsTag("#EXT-X-MAP:URI=\"a\"", "#EXT-X-MAP"));
  EXPECT_TRUE(IsHlsTag("#EXT-X-ENDLIST", "#EXT-X-ENDLIST"));
  // A tag name that is only a prefix of the line's tag must not match.
  EXPECT_FALSE(IsHlsTag("#EXT-X-MEDIA-SEQUENCE:1", "#EXT-X-MEDIA"));
  EXPECT_EQ(HlsTagValue("#EXTINF:2.5,t"), "2.5,t");
  EXPECT_EQ(HlsTagValue("#EXT-X-ENDLIST"), "");
}

}  // namespace
