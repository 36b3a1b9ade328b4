/*
 * Checks the clipboard texts against literal command lines. The cases are an address list, a curl
 * command with a header and a GBK title, and ffmpeg commands for a two-row HLS group and a lone
 * file row.
 */
#include "exports/clipboard_texts.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace {

TEST(ClipboardTexts, AddressesAndCurlCommand) {
  const std::vector<AddressRow> rows = {{"1", Gbk("标题"), "http://a/1", "User-Agent: U\r\n"}, {"2", "t", "http://a/2", ""}};
  EXPECT_EQ(AllAddresses(rows), "http://a/1\nhttp://a/2\n");
  // The header's CRLF is dropped from the -H value, and the file name is the title plus " - 01".
  EXPECT_EQ(CurlCommandText(rows[0]), Gbk("curl -fL --globoff --proto =http,https --proto-redir =http,https -H 'User-Agent: U' -o '标题 - 01.mp4' --url 'http://a/1'"));
}

TEST(ClipboardTexts, FfmpegCommandOfAWholeVideo) {
  // Rows 1 and 2 share group "1" as picture and sound; row 3 has no stream kind.
  const std::vector<AddressRow> rows = {
      {"1", "t", "http://a/v.m3u8", "", {StreamKind::kHls, "", TrackRole::kVideo, "1"}},
      {"2", "t", "http://a/a.m3u8", "", {StreamKind::kHls, "", TrackRole::kAudio, "1"}},
      {"3", Gbk("标题"), "http://a/3.flv", "User-Agent: U\r\n"}};
  const std::string both =
      "ffmpeg -protocol_whitelist http,https,tcp,tls,crypto -i 'http://a/v.m3u8' "
      "-protocol_whitelist http,https,tcp,tls,crypto -i 'http://a/a.m3u8' -map 0 -map 1 -c copy 't - 01.mp4'";
  EXPECT_EQ(FfmpegCommandText(rows, 0), both);
  EXPECT_EQ(FfmpegCommandText(rows, 1), both) << "the sound's row gives the same whole video";
  // Row 3 keeps its .flv and takes 03 from its position. Its header reaches ffmpeg through
  // -headers in bash's $'...' quotes.
  EXPECT_EQ(FfmpegCommandText(rows, 2), Gbk("ffmpeg -protocol_whitelist http,https,tcp,tls,crypto "
                                            "-headers $'User-Agent: U\\r\\n' -i 'http://a/3.flv' -c copy '标题 - 03.flv'"));
  // Index 3 is past the end, so the text is empty.
  EXPECT_EQ(FfmpegCommandText(rows, 3), "");
}

}  // namespace
