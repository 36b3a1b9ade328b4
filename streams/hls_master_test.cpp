/*
 * Drives ReadHlsMaster, IsHlsMaster, ChooseHlsTracks and SoundOfGroup with literal playlists and
 * compares addresses, attributes and chosen roles. Most cases are table rows traced by name, so a
 * failing row is reported by its label. The shared master kMaster mixes audio renditions, a
 * subtitle group, an I-frame tag and six variants, two of them with the same height and one of
 * sound alone.
 */
#include "streams/hls_master.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Variants appear out of height order so a choice cannot rest on position; the 2160 address is
// already absolute, and the last variant has no RESOLUTION and only an audio codec.
constexpr const char* kMaster =
    "#EXTM3U\n"
    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"English\",LANGUAGE=\"en\",AUTOSELECT=YES,URI=\"audio/en.m3u8\"\n"
    "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"Deutsch\",LANGUAGE=\"de\",DEFAULT=YES,AUTOSELECT=YES,"
    "URI=\"audio/de.m3u8\"\n"
    "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English\",URI=\"subs/en.m3u8\"\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.4d401e,mp4a.40.2\",AUDIO=\"aac\"\n"
    "v360.m3u8\n"
    "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=100000,URI=\"iframes.m3u8\"\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080,CODECS=\"avc1.640028,mp4a.40.2\",AUDIO=\"aac\"\n"
    "v1080.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720,CODECS=\"avc1.64001f,mp4a.40.2\",AUDIO=\"aac\"\n"
    "v720.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=2800000,RESOLUTION=1280x720,CODECS=\"avc1.64001f,mp4a.40.2\",AUDIO=\"aac\"\n"
    "v720b.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=9000000,RESOLUTION=3840x2160,CODECS=\"hvc1.2.4.L153,mp4a.40.2\",AUDIO=\"aac\"\n"
    "http://cdn/v2160.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\n"
    "sound.m3u8\n";

TEST(ReadHlsMaster, ReadsVariantsAndAudioRenditions) {
  const HlsMaster master = ReadHlsMaster(kMaster, "http://h/m/master.m3u8?t=1");
  EXPECT_TRUE(master.valid);
  EXPECT_TRUE(master.master);
  // Six variants: the I-frame tag is not a STREAM-INF, and its URI attribute is never taken as a
  // variant address.
  ASSERT_EQ(master.variants.size(), 6u);
  EXPECT_EQ(master.variants[0].address, "http://h/m/v360.m3u8");
  EXPECT_EQ(master.variants[0].bandwidth, 800000);
  EXPECT_EQ(master.variants[0].width, 640);
  EXPECT_EQ(master.variants[0].height, 360);
  EXPECT_EQ(master.variants[0].codecs, "avc1.4d401e,mp4a.40.2");
  EXPECT_EQ(master.variants[0].audioGroup, "aac");
  EXPECT_EQ(master.variants[4].address, "http://cdn/v2160.m3u8");
  // The sound-only variant keeps height 0 because it has no RESOLUTION.
  EXPECT_EQ(master.variants[5].height, 0);
  // Two renditions: the SUBTITLES one is not kept, and index 1 is the DEFAULT one listed second.
  ASSERT_EQ(master.audio.size(), 2u);
  EXPECT_EQ(master.audio[1].address, "http://h/m/audio/de.m3u8");
  EXPECT_EQ(master.audio[1].language, "de");
  EXPECT_EQ(master.audio[1].name, "Deutsch");
  EXPECT_TRUE(master.audio[1].isDefault);
  EXPECT_FALSE(master.audio[0].isDefault);
  EXPECT_TRUE(master.audio[0].autoSelect);
}

TEST(ReadHlsMaster, TellsMastersFromMediaPlaylists) {
  EXPECT_TRUE(IsHlsMaster(kMaster));
  // A media playlist lists segments, not variants.
  EXPECT_FALSE(IsHlsMaster("#EXTM3U\n#EXTINF:1,\na.ts\n"));
  // The tag inside non-playlist text does not count, since the text must start with #EXTM3U.
  EXPECT_FALSE(IsHlsMaster("<html>#EXT-X-STREAM-INF</html>"));
  EXPECT_FALSE(ReadHlsMaster("#EXTM3U\n#EXTINF:1,\na.ts\n", "http://h/").master);
  EXPECT_FALSE(ReadHlsMaster("nothing", "http://h/").valid);
}

// Reduces tracks to "role source" strings so one row can state a whole choice in one vector.
std::vector<std::string> ChosenSources(const std::vector<StreamTrack>& tracks) {
  std::vector<std::string> lines;
  for (const StreamTrack& track : tracks) lines.push_back(std::string(TrackRoleName(track.role)) + " " + track.source);
  return lines;
}

TEST(ChooseHlsTracks, PicksThePictureAndItsSoundForEachQuality) {
  struct Row {
    const char* name;
    const char* master;
    StreamQuality quality;
    std::vector<std::string> chosen;
  };
  const std::string separate = kMaster;
  // No CODECS and no audio groups: each variant is taken as picture with its sound, so tracks come
  // out as both.
  const char* muxed =
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nlow.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2400000,RESOLUTION=1280x720\nhigh.m3u8\n";
  // No RESOLUTION at all, so only bandwidth decides; b and c tie at 900 and the expected result is
  // b, the earlier.
  const char* sameHeight =
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\na.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900\nb.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=900\nc.m3u8\n";
  // The DEFAULT rendition has no URI, so SoundOfGroup yields nothing although the commentary has
  // an address, and the variant is taken whole.
  const char* soundInside =
      "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"main\",DEFAULT=YES\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"commentary\",URI=\"c.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=320x180,AUDIO=\"a\"\nv.m3u8\n";
  // Both heights exceed 480, so the lowest, mid at 720, is expected.
  const char* allHigh =
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=3,RESOLUTION=1920x1080\nhd.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2,RESOLUTION=1280x720\nmid.m3u8\n";
  // The only variant is sound alone: with no picture it becomes an audio track for every quality.
  const char* soundOnly = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\na.m3u8\n";
  // In kMaster the 480 row gets the 360 variant, the only height not above 480; the 720 row takes
  // v720b over v720 for its 2800000 bandwidth; kAudio takes the DEFAULT rendition of group aac and
  // no variant.
  const Row rows[] = {
      {"best: the highest picture and the default sound",
       kMaster,
       StreamQuality::kBest,
       {"video http://cdn/v2160.m3u8", "audio http://h/m/audio/de.m3u8"}},
      {"1080", kMaster, StreamQuality::k1080, {"video http://h/m/v1080.m3u8", "audio http://h/m/audio/de.m3u8"}},
      {"720: the higher bandwidth of two",
       kMaster,
       StreamQuality::k720,
       {"video http://h/m/v720b.m3u8", "audio http://h/m/audio/de.m3u8"}},
      {"480", kMaster, StreamQuality::k480, {"video http://h/m/v360.m3u8", "audio http://h/m/audio/de.m3u8"}},
      {"audio: the rendition", kMaster, StreamQuality::kAudio, {"audio http://h/m/audio/de.m3u8"}},
      {"muxed best", muxed, StreamQuality::kBest, {"both http://h/m/high.m3u8"}},
      {"muxed 480", muxed, StreamQuality::k480, {"both http://h/m/low.m3u8"}},
      {"muxed audio: the best whole video", muxed, StreamQuality::kAudio, {"both http://h/m/high.m3u8"}},
      {"bandwidth only: the first of equals", sameHeight, StreamQuality::kBest, {"both http://h/m/b.m3u8"}},
      {"the default sound is inside the variant", soundInside, StreamQuality::kBest, {"both http://h/m/v.m3u8"}},
      {"nothing low enough: the lowest", allHigh, StreamQuality::k480, {"both http://h/m/mid.m3u8"}},
      {"sound alone", soundOnly, StreamQuality::kBest, {"audio http://h/m/a.m3u8"}},
      {"sound alone for audio", soundOnly, StreamQuality::kAudio, {"audio http://h/m/a.m3u8"}},
      {"no variants", "#EXTM3U\n", StreamQuality::kBest, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ChosenSources(ChooseHlsTracks(ReadHlsMaster(row.master, "http://h/m/master.m3u8"), row.quality)), row.chosen);
  }
}

TEST(SoundOfGroup, TakesTheDefaultThenAutoSelectThenTheFirst) {
  // Group d has a plain, an AUTOSELECT and a DEFAULT rendition in that order; s has no default; f
  // has one plain rendition; i puts its URI-less default first.
  const HlsMaster master = ReadHlsMaster(
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"d\",NAME=\"1\",URI=\"d1.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"d\",NAME=\"2\",AUTOSELECT=YES,URI=\"d2.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"d\",NAME=\"3\",DEFAULT=YES,URI=\"d3.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"s\",NAME=\"1\",URI=\"s1.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"s\",NAME=\"2\",AUTOSELECT=YES,URI=\"s2.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"f\",NAME=\"1\",URI=\"f1.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"i\",NAME=\"inside\",DEFAULT=YES\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"i\",NAME=\"apart\",URI=\"i.m3u8\"\n",
      "http://h/m.m3u8");
  struct Row {
    const char* group;
    const char* address;  // "" for none
  };
  // Expected: the default d3, the autoselect s2, the lone f1; i gives none because its preferred
  // rendition has no address; an unknown or empty group gives none.
  const Row rows[] = {{"d", "http://h/d3.m3u8"}, {"s", "http://h/s2.m3u8"}, {"f", "http://h/f1.m3u8"},
                      {"i", ""},                 {"missing", ""},           {"", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    const HlsRendition* sound = SoundOfGroup(master, row.group);
    EXPECT_EQ(sound != nullptr ? sound->address : std::string(), row.address);
  }
}

TEST(ChooseHlsTracks, CarriesWhatTheVariantSays) {
  // At k1080 the first track is the 1920x1080 variant, whose RESOLUTION, BANDWIDTH and CODECS must
  // reach the track unchanged.
  const std::vector<StreamTrack> tracks =
      ChooseHlsTracks(ReadHlsMaster(kMaster, "http://h/m/master.m3u8"), StreamQuality::k1080);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].width, 1920);
  EXPECT_EQ(tracks[0].height, 1080);
  EXPECT_EQ(tracks[0].bandwidth, 5000000);
  EXPECT_EQ(tracks[0].codecs, "avc1.640028,mp4a.40.2");
  // Tracks chosen from a master are left without pieces and without an id.
  EXPECT_TRUE(tracks[0].pieces.empty());
  EXPECT_TRUE(tracks[0].id.empty());
}

// A master that names no CODECS does not say whether its variants carry
// sound: the rendition's sound is then wanted only where they carry none.
TEST(ChooseHlsTracks, WantsTheGroupsSoundOnlyWhenTheVariantMayLackIt) {
  struct Row {
    const char* name;
    const char* master;
    bool soundIfMissing;
  };
  // Only CODECS differs between the rows: without it the audio track is conditional, with a
  // picture-only codec list it is needed outright.
  const Row rows[] = {
      {"no CODECS",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",DEFAULT=YES,URI=\"a.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=320x180,AUDIO=\"a\"\nv.m3u8\n",
       true},
      {"CODECS of picture only",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",DEFAULT=YES,URI=\"a.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=320x180,CODECS=\"avc1.4d401e\",AUDIO=\"a\"\nv.m3u8\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<StreamTrack> tracks =
        ChooseHlsTracks(ReadHlsMaster(row.master, "http://h/m/master.m3u8"), StreamQuality::kBest);
    EXPECT_EQ(ChosenSources(tracks), (std::vector<std::string>{"video http://h/m/v.m3u8", "audio http://h/m/a.m3u8"}));
    ASSERT_EQ(tracks.size(), 2u);
    // The video track itself is never conditional.
    EXPECT_FALSE(tracks[0].soundIfMissing);
    EXPECT_EQ(tracks[1].soundIfMissing, row.soundIfMissing);
  }
}

}  // namespace
