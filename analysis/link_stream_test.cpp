/*
 * Tests the stream attributes. Tables of tags are read, written streams are read back, and sample
 * values are checked against StreamValueAllowed. A whole page then shows that ExtractRows gives
 * each row its stream beside its headers and address.
 */
#include "analysis/link_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/address_rows.h"

namespace {

// Builds a LinkStream in one call, moving the strings in.
LinkStream Stream(std::optional<StreamKind> kind, std::string track, TrackRole role, std::string group) {
  return LinkStream{kind, std::move(track), role, std::move(group)};
}

TEST(LinkStream, ReadsWhatTheTagSays) {
  struct Row {
    const char* name;
    const char* afterLink;  // what follows the link's end delimiter
    LinkStream stream;
  };
  // Each afterLink is appended to a link ending at target="_blank"; the last rows are tags where
  // nothing may be read.
  const Row rows[] = {
      {"a plain file", ">1</a>", LinkStream{}},
      {"an HLS stream", " data-stream=\"hls\">1</a>", Stream(StreamKind::kHls, "", TrackRole::kBoth, "")},
      {"after the headers",
       " data-headers=\"Referer%3A%20x%0A\" data-stream=\"hls\" data-role=\"video\" data-group=\"2\">",
       Stream(StreamKind::kHls, "", TrackRole::kVideo, "2")},
      {"a DASH representation", " data-stream=\"dash\" data-track=\"video=2000000\" data-role=\"audio\">",
       Stream(StreamKind::kDash, "video=2000000", TrackRole::kAudio, "")},
      {"a file of a group", " data-role=\"audio\" data-group=\"7\">", Stream(std::nullopt, "", TrackRole::kAudio, "7")},
      {"a track only counts for DASH", " data-stream=\"hls\" data-track=\"x\">",
       Stream(StreamKind::kHls, "", TrackRole::kBoth, "")},
      {"unknown values", " data-stream=\"rtmp\" data-role=\"both\">", LinkStream{}},
      {"not in this tag", ">1</a><a data-stream=\"hls\">", LinkStream{}},
      {"not on this line", "\n data-stream=\"hls\">", LinkStream{}},
      {"unclosed", " data-stream=\"hls", LinkStream{}},
      {"a value with a blank", " data-group=\"1 2\">", LinkStream{}},
      {"an empty value", " data-group=\"\">", LinkStream{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page = std::string("<a href=\"http://h/x\" target=\"_blank\"") + row.afterLink;
    // linkEnd is the page length minus afterLink's length, just past the link's closing quote.
    EXPECT_EQ(StreamAfterLink(page, page.size() - std::string(row.afterLink).size()), row.stream);
  }
  // A linkEnd of 10 on a three-byte page gives the default stream.
  EXPECT_EQ(StreamAfterLink("abc", 10), LinkStream{});
}

TEST(LinkStream, WritesWhatItReads) {
  const LinkStream streams[] = {
      LinkStream{},
      Stream(StreamKind::kHls, "", TrackRole::kBoth, ""),
      Stream(StreamKind::kHls, "", TrackRole::kVideo, "1"),
      Stream(StreamKind::kDash, "v1_720", TrackRole::kAudio, "12"),
      Stream(std::nullopt, "", TrackRole::kVideo, "3"),
  };
  for (const LinkStream& stream : streams) {
    // The attributes alone start the string, so linkEnd is 0 and the appended ">" closes the tag.
    const std::string tag = StreamAttributes(stream);
    SCOPED_TRACE(tag);
    EXPECT_EQ(StreamAfterLink(tag + ">", 0), stream);
  }
  EXPECT_EQ(StreamAttributes(LinkStream{}), "");
  // The track "a\"b" would end the attribute early, so only data-stream is written.
  EXPECT_EQ(StreamAttributes(Stream(StreamKind::kDash, "a\"b", TrackRole::kBoth, "")), " data-stream=\"dash\"")
      << "a value that could break the tag is left out";
}

TEST(LinkStream, AllowsOnlyValuesThatCannotBreakTheTag) {
  EXPECT_TRUE(StreamValueAllowed("video=1/2:3_4-5.6~"));
  // Each value is empty, or holds a blank, a quote, a markup character, a backslash, a percent
  // sign, a tab or a byte above 0x7F.
  for (const char* value : {"", "a b", "a\"b", "a'b", "a<b", "a>b", "a&b", "a\\b", "a%b", "\x80", "a\tb"}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(StreamValueAllowed(value));
  }
  // 201 is one past the 200-byte limit.
  EXPECT_FALSE(StreamValueAllowed(std::string(201, 'a')));
}

TEST(LinkStream, RowsCarryTheirStreamAndKeepTheirLinks) {
  // The title sits inside a script element; the first tag carries headers and then stream
  // attributes, the second only stream attributes, and the third nothing.
  const std::string page = std::string("<script>") + std::string(kAnswerTitleStart) + "T" +
                           std::string(kAnswerTitleEnd) +
                           "</script>\n"
                           "<a href=\"http://h/v.m3u8\" target=\"_blank\" data-headers=\"A%3A%201%0A\" "
                           "data-stream=\"hls\" data-role=\"video\" data-group=\"1\">1</a><br>\n"
                           "<a href=\"http://h/a.m3u8\" target=\"_blank\" data-stream=\"hls\" data-role=\"audio\" "
                           "data-group=\"1\">2</a><br>\n"
                           "<a href=\"http://h/f.mp4\" target=\"_blank\">3</a><br>\n";
  const PageRows rows = ExtractRows(page);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].address, "http://h/v.m3u8");
  EXPECT_EQ(rows.rows[0].headers, "A: 1\r\n");
  // Headers and stream are read from the same tag, each by its own start.
  EXPECT_EQ(rows.rows[0].stream, Stream(StreamKind::kHls, "", TrackRole::kVideo, "1"));
  EXPECT_EQ(rows.rows[1].address, "http://h/a.m3u8");
  EXPECT_EQ(rows.rows[1].stream, Stream(StreamKind::kHls, "", TrackRole::kAudio, "1"));
  // A tag with nothing after the link gives the default stream, a plain file alone.
  EXPECT_EQ(rows.rows[2].stream, LinkStream{});
}

}  // namespace
