#include "streams/hls_media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kAddress = "http://h/v/index.m3u8";

std::array<std::uint8_t, 16> Iv(std::uint64_t low, std::uint64_t high = 0) {
  std::array<std::uint8_t, 16> iv{};
  for (int i = 0; i < 8; ++i) {
    iv[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    iv[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
  }
  return iv;
}

StreamPiece Media(std::string address, double seconds = 1) {
  StreamPiece piece;
  piece.address = std::move(address);
  piece.seconds = seconds;
  return piece;
}

StreamPiece Init(std::string address) {
  StreamPiece piece;
  piece.address = std::move(address);
  piece.kind = PieceKind::kInit;
  return piece;
}

StreamPiece Ranged(StreamPiece piece, std::uint64_t offset, std::uint64_t length) {
  piece.range = ByteRange{offset, length};
  return piece;
}

StreamPiece Discontinuous(StreamPiece piece) {
  piece.discontinuity = true;
  return piece;
}

StreamPiece Keyed(StreamPiece piece, std::string keyAddress, std::array<std::uint8_t, 16> iv) {
  piece.key = PieceKey{KeyMethod::kAes128, std::move(keyAddress), iv};
  return piece;
}

std::string Describe(const StreamPiece& piece) {
  std::string text = piece.kind == PieceKind::kInit ? "init " : "media ";
  text += piece.address;
  if (piece.range) {
    text += " [";
    text += std::to_string(piece.range->offset);
    text += '+';
    text += std::to_string(piece.range->length);
    text += ']';
  }
  if (piece.discontinuity) text += " disc";
  if (piece.key.method == KeyMethod::kAes128) {
    text += " key ";
    text += piece.key.address;
    text += " iv";
    for (std::uint8_t byte : piece.key.iv) {
      text += std::to_string(byte);
      text += '.';
    }
  }
  text += ' ';
  text += std::to_string(piece.seconds);
  return text;
}

std::vector<std::string> Describe(const std::vector<StreamPiece>& pieces) {
  std::vector<std::string> lines;
  for (const StreamPiece& piece : pieces) lines.push_back(Describe(piece));
  return lines;
}

TEST(ReadHlsMedia, ReadsThePiecesOfEachForm) {
  struct Row {
    const char* name;
    const char* playlist;
    std::vector<StreamPiece> pieces;
    bool live = false;
  };
  const Row rows[] = {
      {"segments in order, addresses made absolute",
       "#EXTM3U\r\n#EXT-X-TARGETDURATION:2\r\n#EXTINF:2.0,\r\nseg0.ts\r\n#EXTINF:1.5,title\r\n\r\n/abs/seg1.ts\r\n"
       "#EXTINF:0.5,\r\nhttp://cdn/seg2.ts?x=1\r\n#EXT-X-ENDLIST\r\n",
       {Media("http://h/v/seg0.ts", 2), Media("http://h/abs/seg1.ts", 1.5), Media("http://cdn/seg2.ts?x=1", 0.5)}},
      {"no end: live", "#EXTM3U\n#EXTINF:1,\na.ts\n", {Media("http://h/v/a.ts")}, true},
      {"VOD without end is not live",
       "#EXTM3U\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:1,\na.ts\n",
       {Media("http://h/v/a.ts")}},
      {"fMP4: the map before the first segment",
       "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\ns1.m4s\n#EXTINF:1,\ns2.m4s\n#EXT-X-ENDLIST\n",
       {Init("http://h/v/init.mp4"), Media("http://h/v/s1.m4s"), Media("http://h/v/s2.m4s")}},
      {"byte ranges of one file, the map inside it, offsets inherited",
       "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"720@0\"\n#EXTINF:1,\n#EXT-X-BYTERANGE:1000@720\nall.mp4\n"
       "#EXTINF:1,\n#EXT-X-BYTERANGE:500\nall.mp4\n#EXTINF:1,\n#EXT-X-BYTERANGE:300\nall.mp4\n#EXT-X-ENDLIST\n",
       {Ranged(Init("http://h/v/all.mp4"), 0, 720), Ranged(Media("http://h/v/all.mp4"), 720, 1000),
        Ranged(Media("http://h/v/all.mp4"), 1720, 500), Ranged(Media("http://h/v/all.mp4"), 2220, 300)}},
      {"an omitted offset follows the same resource, not the last range",
       "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@5\na.ts\n#EXTINF:1,\n#EXT-X-BYTERANGE:20@0\nb.ts\n"
       "#EXTINF:1,\n#EXT-X-BYTERANGE:7\na.ts\n#EXT-X-ENDLIST\n",
       {Ranged(Media("http://h/v/a.ts"), 5, 10), Ranged(Media("http://h/v/b.ts"), 0, 20),
        Ranged(Media("http://h/v/a.ts"), 15, 7)}},
      {"a discontinuity flags the next piece",
       "#EXTM3U\n#EXTINF:1,\nad.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:1,\nshow.ts\n#EXTINF:1,\nshow2.ts\n#EXT-X-ENDLIST\n",
       {Media("http://h/v/ad.ts"), Discontinuous(Media("http://h/v/show.ts")), Media("http://h/v/show2.ts")}},
      {"a new map after a discontinuity is written again, flagged",
       "#EXTM3U\n#EXT-X-MAP:URI=\"ad-init.mp4\"\n#EXTINF:1,\nad.m4s\n#EXT-X-DISCONTINUITY\n"
       "#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\ns.m4s\n#EXT-X-ENDLIST\n",
       {Init("http://h/v/ad-init.mp4"), Media("http://h/v/ad.m4s"), Discontinuous(Init("http://h/v/init.mp4")),
        Media("http://h/v/s.m4s")}},
      {"a gap is left out and the next piece flagged",
       "#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-GAP\n#EXTINF:1,\nmissing.ts\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n",
       {Media("http://h/v/a.ts"), Discontinuous(Media("http://h/v/b.ts"))}},
      {"AES-128: IV from the media sequence, then from the tag after a rotation",
       "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\"\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb."
       "ts\n"
       "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys/k2\",IV=0x000102030405060708090A0B0C0D0E0F\n#EXTINF:1,\nc.ts\n"
       "#EXT-X-KEY:METHOD=NONE\n#EXTINF:1,\nd.ts\n#EXT-X-ENDLIST\n",
       {Keyed(Media("http://h/v/a.ts"), "http://h/v/k1.key", Iv(7)),
        Keyed(Media("http://h/v/b.ts"), "http://h/v/k1.key", Iv(8)),
        Keyed(Media("http://h/v/c.ts"), "https://keys/k2", Iv(0x08090A0B0C0D0E0Full, 0x0001020304050607ull)),
        Media("http://h/v/d.ts")}},
      {"a short IV is a number",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x1F\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
       {Keyed(Media("http://h/v/a.ts"), "http://h/v/k", Iv(0x1F))}},
      {"an identity key beside a DRM key is used",
       "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://x\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
       "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"identity\"\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
       {Keyed(Media("http://h/v/a.ts"), "http://h/v/k", Iv(0))}},
      {"an encrypted map takes the key in force",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x01\n#EXT-X-MAP:URI=\"i.mp4\"\n#EXTINF:1,\na.m4s\n#EXT-X-"
       "ENDLIST\n",
       {Keyed(Init("http://h/v/i.mp4"), "http://h/v/k", Iv(1)),
        Keyed(Media("http://h/v/a.m4s"), "http://h/v/k", Iv(1))}},
      {"byte order mark and comments",
       "\xEF\xBB\xBF#EXTM3U\n# a comment\n#EXT-X-UNKNOWN:1\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
       {Media("http://h/v/a.ts")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StreamPlan plan = ReadHlsMedia(row.playlist, kAddress);
    ASSERT_EQ(StreamStatusName(plan.status), "ready") << plan.detail;
    ASSERT_EQ(plan.tracks.size(), 1u);
    EXPECT_EQ(plan.tracks[0].role, TrackRole::kBoth);
    EXPECT_EQ(plan.tracks[0].source, kAddress);
    EXPECT_EQ(Describe(plan.tracks[0].pieces), Describe(row.pieces));
    EXPECT_EQ(plan.live, row.live);
  }
}

TEST(ReadHlsMedia, RefusesWhatItCannotFetch) {
  struct Row {
    const char* name;
    const char* playlist;
    StreamStatus status;
    const char* detail;
  };
  const Row rows[] = {
      {"not a playlist", "<html>not found</html>", StreamStatus::kUnreadable, "not an HLS playlist"},
      {"empty text", "", StreamStatus::kUnreadable, "not an HLS playlist"},
      {"a master", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", StreamStatus::kUnreadable, "a master playlist"},
      {"no segments", "#EXTM3U\n#EXT-X-ENDLIST\n", StreamStatus::kEmpty, ""},
      {"only a map", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\"\n#EXT-X-ENDLIST\n", StreamStatus::kEmpty, ""},
      {"SAMPLE-AES", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n", StreamStatus::kProtected,
       "SAMPLE-AES"},
      {"SAMPLE-AES-CTR", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"k\"\n#EXTINF:1,\na.ts\n",
       StreamStatus::kProtected, "SAMPLE-AES-CTR"},
      {"FairPlay",
       "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
       "#EXTINF:1,\na.ts\n",
       StreamStatus::kProtected, "FairPlay"},
      {"Widevine",
       "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"data:x\",KEYFORMAT=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-"
       "27dcd51d21ed\"\n"
       "#EXTINF:1,\na.ts\n",
       StreamStatus::kProtected, "Widevine"},
      {"PlayReady",
       "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"data:x\",KEYFORMAT=\"com.microsoft.playready\"\n#EXTINF:1,\na.ts\n",
       StreamStatus::kProtected, "PlayReady"},
      {"an unknown method", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-256,URI=\"k\"\n#EXTINF:1,\na.ts\n",
       StreamStatus::kProtected, "AES-256"},
      {"a key rotated to DRM later",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:1,\na.ts\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k2\"\n"
       "#EXTINF:1,\nb.ts\n",
       StreamStatus::kProtected, "SAMPLE-AES"},
      {"AES-128 without URI", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n#EXTINF:1,\na.ts\n", StreamStatus::kUnreadable,
       "AES-128 key without URI"},
      {"a malformed IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:1,\na.ts\n",
       StreamStatus::kUnreadable, "malformed IV"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StreamPlan plan = ReadHlsMedia(row.playlist, kAddress);
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

TEST(ReadHlsMedia, RefusesMorePiecesThanTheLimit) {
  std::string playlist = "#EXTM3U\n";
  for (std::size_t i = 0; i <= kMaxStreamPieces; ++i) playlist += "#EXTINF:1,\ns.ts\n";
  EXPECT_EQ(ReadHlsMedia(playlist, kAddress).status, StreamStatus::kTooLarge);
}

// Every offset and length a playlist gives is checked before anything is
// fetched: a range must hold a byte, and end within a signed 64-bit offset.
TEST(ReadHlsMedia, RefusesRangesAndAddressesOutOfBounds) {
  struct Row {
    const char* name;
    std::string playlist;
    StreamStatus status;
    const char* detail;
  };
  const std::string longName(9000, 'a');
  const Row rows[] = {
      {"an offset of 2^63", "#EXTM3U\n#EXT-X-BYTERANGE:100@9223372036854775808\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"an offset of 2^64 - 1", "#EXTM3U\n#EXT-X-BYTERANGE:1@18446744073709551615\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"an end past 2^63", "#EXTM3U\n#EXT-X-BYTERANGE:2@9223372036854775806\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a length of nothing", "#EXTM3U\n#EXT-X-BYTERANGE:0@0\n#EXTINF:1,\nall.ts\n", StreamStatus::kUnreadable,
       "a byte range out of bounds"},
      {"a length of 2^64 - 1", "#EXTM3U\n#EXT-X-BYTERANGE:18446744073709551615\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a range that runs on past 2^63",
       "#EXTM3U\n#EXT-X-BYTERANGE:9223372036854775000@0\n#EXTINF:1,\nall.ts\n#EXT-X-BYTERANGE:1000\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a malformed range", "#EXTM3U\n#EXT-X-BYTERANGE:99999999999999999999@0\n#EXTINF:1,\nall.ts\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a map at 2^63", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"268435456@9223372036854775808\"\n#EXTINF:1,\na.m4s\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a map of no bytes", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"0@0\"\n#EXTINF:1,\na.m4s\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a malformed map range", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"x\"\n#EXTINF:1,\na.m4s\n",
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a segment address over 8 KiB", "#EXTM3U\n#EXTINF:1,\n" + longName + "\n", StreamStatus::kUnreadable,
       "an address longer than 8 KiB"},
      {"a map address over 8 KiB", "#EXTM3U\n#EXT-X-MAP:URI=\"" + longName + "\"\n#EXTINF:1,\na.m4s\n",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
      {"a key address over 8 KiB", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"" + longName + "\"\n#EXTINF:1,\na.ts\n",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StreamPlan plan = ReadHlsMedia(row.playlist, kAddress);
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

// The largest ranges that fit are kept as they are.
TEST(ReadHlsMedia, KeepsTheLargestRangesThatFit) {
  const StreamPlan plan = ReadHlsMedia(
      "#EXTM3U\n#EXT-X-BYTERANGE:1@9223372036854775806\n#EXTINF:1,\nall.ts\n"
      "#EXT-X-BYTERANGE:9223372036854775807@0\n#EXTINF:1,\nall.ts\n#EXT-X-ENDLIST\n",
      kAddress);
  ASSERT_EQ(plan.status, StreamStatus::kReady) << plan.detail;
  EXPECT_EQ(Describe(plan.tracks[0].pieces),
            Describe({Ranged(Media("http://h/v/all.ts"), 9223372036854775806u, 1),
                      Ranged(Media("http://h/v/all.ts"), 0, 9223372036854775807u)}));
}

// A playlist of 3.6 MB that names a 1 MiB key on each of 199,999 segments
// is refused at once, never copied 199,999 times.
TEST(ReadHlsMedia, RefusesAHugeKeyAddressOnEverySegment) {
  std::string playlist = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"" + std::string(std::size_t{1} << 20, 'k') + "\"\n";
  for (int i = 0; i < 199999; ++i) playlist += "#EXTINF:1,\ns.ts\n";
  const StreamPlan plan = ReadHlsMedia(playlist, kAddress);
  EXPECT_EQ(plan.status, StreamStatus::kUnreadable);
  EXPECT_EQ(plan.detail, "an address longer than 8 KiB");
}

// A key of the longest address allowed is kept once for all its segments.
TEST(ReadHlsMedia, KeepsAKeyAddressOnceForAllItsSegments) {
  const std::string key = "http://h/" + std::string(8000, 'k');
  std::string playlist = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"" + key + "\"\n";
  for (int i = 0; i < 199999; ++i) playlist += "#EXTINF:1,\ns.ts\n";
  playlist += "#EXT-X-ENDLIST\n";
  const StreamPlan plan = ReadHlsMedia(playlist, kAddress);
  ASSERT_EQ(plan.status, StreamStatus::kReady) << plan.detail;
  const std::vector<StreamPiece>& pieces = plan.tracks[0].pieces;
  ASSERT_EQ(pieces.size(), 199999u);
  EXPECT_EQ(pieces.front().key.address, key);
  EXPECT_TRUE(pieces.front().key.address.SameCopy(pieces.back().key.address)) << "one copy of the key's address";
}

// Segments whose addresses add up to more than a plan may hold are refused
// as soon as they do.
TEST(ReadHlsMedia, RefusesAPlanOfTooManyBytes) {
  const std::string base = "http://h/" + std::string(8000, 'd') + "/index.m3u8";
  std::string playlist = "#EXTM3U\n";
  for (int i = 0; i < 199999; ++i) playlist += "#EXTINF:1,\ns.ts\n";
  const StreamPlan plan = ReadHlsMedia(playlist, base);
  EXPECT_EQ(plan.status, StreamStatus::kTooLarge);
  EXPECT_EQ(plan.detail, "its segments would take more than 256 MiB of memory");
  EXPECT_TRUE(plan.tracks.empty());
}

}  // namespace
