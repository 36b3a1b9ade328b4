/*
 * Checks ReadHlsPlaylist on small playlists: segment order and resolution, the EXT-X-MAP entry and
 * byte-range folding, variant choice, encryption, and rejection of text that is no playlist.
 */
#include "service/hls_playlist.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadHlsPlaylist, ListsTheSegmentsOfAMediaPlaylistInOrder) {
  // CRLF endings and a blank line before seg1.ts must be ignored. Relative names resolve beside
  // index.m3u8, while the absolute cdn address is kept as it is.
  const HlsPlaylist playlist = ReadHlsPlaylist(
      "#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-TARGETDURATION:1\r\n#EXTINF:0.5,\r\nseg0.ts\r\n"
      "#EXTINF:0.5,\r\n\r\nseg1.ts\r\n#EXTINF:0.5,\r\nhttp://cdn/seg2.ts\r\n#EXT-X-ENDLIST\r\n",
      "http://h/v/index.m3u8");
  EXPECT_TRUE(playlist.valid);
  EXPECT_FALSE(playlist.master);
  EXPECT_FALSE(playlist.encrypted);
  EXPECT_EQ(playlist.segments,
            (std::vector<std::string>{"http://h/v/seg0.ts", "http://h/v/seg1.ts", "http://cdn/seg2.ts"}));
}

TEST(ReadHlsPlaylist, PutsTheInitialisationSectionFirstAndListsByteRangesOnce) {
  // init.mp4 from EXT-X-MAP comes first, then the two consecutive ranges of all.mp4 fold into one
  // entry.
  const HlsPlaylist playlist = ReadHlsPlaylist(
      "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\n#EXT-X-BYTERANGE:100@0\nall.mp4\n"
      "#EXTINF:1,\n#EXT-X-BYTERANGE:100@100\nall.mp4\n#EXTINF:1,\nnext.m4s\n",
      "http://h/index.m3u8");
  EXPECT_EQ(playlist.segments,
            (std::vector<std::string>{"http://h/init.mp4", "http://h/all.mp4", "http://h/next.m4s"}));
}

TEST(ReadHlsPlaylist, PicksTheBestVariantOfAMasterPlaylist) {
  const HlsPlaylist playlist = ReadHlsPlaylist(
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.4d401e,mp4a.40.2\"\n"
      "low/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2400000,RESOLUTION=1280x720\nhigh/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2400000\nsame/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=1200000\nmid.m3u8\n",
      "http://h/master.m3u8");
  EXPECT_TRUE(playlist.master);
  // high and same both have 2400000. high comes first, so it wins.
  EXPECT_EQ(playlist.bestVariant, "http://h/high/index.m3u8");
  EXPECT_TRUE(playlist.segments.empty());
}

TEST(ReadHlsPlaylist, NoticesEncryptionAndRefusesWhatIsNoPlaylist) {
  EXPECT_TRUE(ReadHlsPlaylist("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:1,\na.ts\n", "http://h/").encrypted);
  EXPECT_FALSE(ReadHlsPlaylist("#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:1,\na.ts\n", "http://h/").encrypted);
  // Text that does not start with #EXTM3U, empty text included, is not valid.
  EXPECT_FALSE(ReadHlsPlaylist("<html>not found</html>", "http://h/").valid);
  EXPECT_FALSE(ReadHlsPlaylist("", "http://h/").valid);
}

}  // namespace
