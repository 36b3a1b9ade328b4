/*
 * Tests ReadDashManifest on shared sample manifests and small inline ones. The checks cover
 * periods getting their start and length, and representations getting their role, their protection
 * scheme and their segment addressing, with everything inherited from outer levels already
 * applied. Text that is no MPD must be refused with kUnreadable. Each test reads a manifest once
 * and checks only the plain records it returns.
 */
#include "streams/dash_manifest.h"

#include <gtest/gtest.h>

#include "streams/dash_test_manifests.h"

namespace {

TEST(ReadDashManifest, ReadsPeriodsRepresentationsAndInheritedAddressing) {
  // The query of the fetched address ("?token=1") does not appear in any resolved base expected
  // below; the ad period is read first.
  const DashManifest manifest = ReadDashManifest(kTwoPeriodManifest, "http://h/show/manifest.mpd?token=1");
  ASSERT_EQ(manifest.status, StreamStatus::kReady) << manifest.detail;
  EXPECT_FALSE(manifest.live);
  EXPECT_EQ(manifest.duration, 20);
  ASSERT_EQ(manifest.periods.size(), 2u);
  const DashPeriod& ad = manifest.periods[0];
  EXPECT_EQ(ad.id, "ad");
  EXPECT_EQ(ad.start, 0);
  EXPECT_EQ(ad.duration, 8);
  ASSERT_EQ(ad.representations.size(), 3u) << "subtitles are left out";
  const DashRepresentation& v720 = ad.representations[1];
  EXPECT_EQ(v720.id, "v720");
  EXPECT_EQ(v720.role, TrackRole::kVideo);
  EXPECT_EQ(v720.bandwidth, 2500000);
  EXPECT_EQ(v720.width, 1280);
  EXPECT_EQ(v720.height, 720);
  EXPECT_EQ(v720.codecs, "avc1.64001f");
  EXPECT_EQ(v720.mimeType, "video/mp4");
  EXPECT_TRUE(v720.protection.empty());
  EXPECT_EQ(v720.segments.addressing, DashAddressing::kTemplate);
  // v720 has its own BaseURL, resolved under the period's, while the first representation of the
  // period keeps the period's base unchanged.
  EXPECT_EQ(v720.segments.base, "http://h/show/media/ad/high/");
  EXPECT_EQ(v720.segments.media, "$RepresentationID$/$Number%05d$.m4s");
  EXPECT_EQ(v720.segments.initialization, "$RepresentationID$/init.mp4");
  EXPECT_EQ(v720.segments.timescale, 1000u);
  // 4000 at timescale 1000 is 4 s per segment, so the 8 s ad period holds two segments.
  EXPECT_EQ(v720.segments.duration, 4000u);
  EXPECT_EQ(ad.representations[0].segments.base, "http://h/show/media/ad/");
  const DashRepresentation& sound = ad.representations[2];
  EXPECT_EQ(sound.role, TrackRole::kAudio);
  EXPECT_EQ(sound.segments.timescale, 48000u);
  ASSERT_EQ(sound.segments.timeline.size(), 1u);
  // One timeline entry t=0, d=192000, r=1: at timescale 48000 each segment lasts 4 s, and the
  // repeat adds a second one, 8 s in all, the length of the period.
  EXPECT_EQ(sound.segments.timeline[0].time, 0u);
  EXPECT_EQ(sound.segments.timeline[0].duration, 192000u);
  EXPECT_EQ(sound.segments.timeline[0].repeat, 1);
  const DashPeriod& show = manifest.periods[1];
  // Period two's start is derived as 0 + 8 from the period before, and its length as 20 − 8 = 12
  // from the presentation's duration.
  EXPECT_EQ(show.start, 8) << "starts where the one before ends";
  EXPECT_EQ(show.duration, 12) << "lasts until the presentation ends";
  ASSERT_EQ(show.representations.size(), 3u);
  EXPECT_EQ(show.representations[0].role, TrackRole::kVideo) << "by mimeType";
  EXPECT_EQ(show.representations[2].role, TrackRole::kAudio);
  // startNumber 10 is kept as given, so numbered addresses of this representation begin at 10
  // rather than 1.
  EXPECT_EQ(show.representations[1].segments.startNumber, 10u);
}

// Covers the two ways without templates: a BaseURL that is the whole file, and a SegmentList whose
// Initialization and SegmentURLs become absolute DashUrls, each with an optional byte range.
TEST(ReadDashManifest, ReadsSingleFilesAndSegmentLists) {
  const DashManifest manifest = ReadDashManifest(kFileManifest, "http://h/d/m.mpd");
  ASSERT_EQ(manifest.status, StreamStatus::kReady) << manifest.detail;
  ASSERT_EQ(manifest.periods.size(), 1u);
  EXPECT_EQ(manifest.periods[0].duration, 12.5);
  const auto& reps = manifest.periods[0].representations;
  ASSERT_EQ(reps.size(), 4u);
  EXPECT_EQ(reps[0].segments.addressing, DashAddressing::kSingleFile);
  EXPECT_EQ(reps[0].segments.base, "http://h/d/video-360.mp4");
  EXPECT_EQ(reps[1].segments.addressing, DashAddressing::kList);
  ASSERT_TRUE(reps[1].segments.init);
  EXPECT_EQ(reps[1].segments.init->address, "http://h/d/list.mp4");
  EXPECT_EQ(reps[1].segments.init->range, (ByteRange{0, 100}));
  ASSERT_EQ(reps[1].segments.list.size(), 3u);
  EXPECT_EQ(reps[1].segments.list[1].range, (ByteRange{200, 150}));
  EXPECT_EQ(reps[1].segments.list[2].address, "http://h/d/other.m4s");
  // A SegmentURL without mediaRange leaves range empty instead of holding a zero range.
  EXPECT_FALSE(reps[1].segments.list[2].range);
  EXPECT_EQ(reps[2].segments.base, "http://cdn/audio.m4a");
  EXPECT_EQ(reps[2].role, TrackRole::kAudio);
}

// Each row puts its ContentProtection elements on the adaptation set, so the representation must
// inherit them. A named system wins over the generic CENC entry, the generic entry alone gives
// "CENC " followed by its value, and an unknown schemeIdUri is reported as written.
TEST(ReadDashManifest, NamesTheSchemeThatProtectsARepresentation) {
  struct Row {
    const char* name;
    const char* protection;
    const char* scheme;
  };
  const Row rows[] = {
      {"Widevine beside CENC",
       R"(<ContentProtection schemeIdUri="urn:mpeg:dash:mp4protection:2011" value="cenc"/>
          <ContentProtection schemeIdUri="urn:uuid:EDEF8BA9-79D6-4ACE-A3C8-27DCD51D21ED"/>)",
       "Widevine"},
      {"PlayReady", R"(<ContentProtection schemeIdUri="urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95"/>)", "PlayReady"},
      {"FairPlay", R"(<ContentProtection schemeIdUri="urn:uuid:94ce86fb-07ff-4f43-adb8-93d2fa968ca2"/>)", "FairPlay"},
      {"ClearKey", R"(<ContentProtection schemeIdUri="urn:uuid:e2719d58-a985-b3c9-781a-b030af78d30e"/>)", "ClearKey"},
      {"CENC alone", R"(<ContentProtection schemeIdUri="urn:mpeg:dash:mp4protection:2011" value="cbcs"/>)",
       "CENC cbcs"},
      {"an unknown scheme", R"(<ContentProtection schemeIdUri="urn:example:drm"/>)", "urn:example:drm"},
      {"none", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A minimal MPD with one video adaptation set; the row's protection text is spliced in just
    // before the Representation.
    const std::string xml = std::string("<MPD><Period><AdaptationSet contentType=\"video\">") + row.protection +
                            "<Representation id=\"v\" bandwidth=\"1\"><BaseURL>v.mp4</BaseURL></Representation>"
                            "</AdaptationSet></Period></MPD>";
    const DashManifest manifest = ReadDashManifest(xml, "http://h/m.mpd");
    ASSERT_EQ(manifest.periods.size(), 1u);
    ASSERT_EQ(manifest.periods[0].representations.size(), 1u);
    EXPECT_EQ(manifest.periods[0].representations[0].protection, row.scheme);
  }
}

// The dynamic type is found even under a namespace prefix (mpd:MPD). HTML, a playlist of another
// format, an unclosed document and empty text all give kUnreadable.
TEST(ReadDashManifest, TellsLiveAndRefusesWhatIsNoManifest) {
  EXPECT_TRUE(ReadDashManifest("<MPD type=\"dynamic\"><Period/></MPD>", "http://h/m").live);
  EXPECT_TRUE(
      ReadDashManifest("<mpd:MPD xmlns:mpd=\"urn:mpeg:dash:schema:mpd:2011\" type=\"dynamic\"/>", "http://h/m").live);
  EXPECT_EQ(ReadDashManifest("<html><body/></html>", "http://h/m").status, StreamStatus::kUnreadable);
  EXPECT_EQ(ReadDashManifest("#EXTM3U\n", "http://h/m").status, StreamStatus::kUnreadable);
  EXPECT_EQ(ReadDashManifest("<MPD><Period>", "http://h/m").status, StreamStatus::kUnreadable);
  EXPECT_EQ(ReadDashManifest("", "http://h/m").status, StreamStatus::kUnreadable);
}

// Without contentType, the role falls back to mimeType and codecs. A video mimeType whose codecs
// also name a sound codec gives kBoth, and a sound codec alone gives kAudio. A representation with
// no hints is kept as kBoth, and an image mimeType is dropped, leaving three.
TEST(ReadDashManifest, TellsPictureFromSoundWithoutContentType) {
  const DashManifest manifest = ReadDashManifest(
      R"(<MPD><Period><AdaptationSet>
           <Representation id="muxed" codecs="avc1.4d401f,mp4a.40.2" mimeType="video/mp4"/>
           <Representation id="by-codec" codecs="opus"/>
           <Representation id="unknown"/>
           <Representation id="image" mimeType="image/jpeg"/>
         </AdaptationSet></Period></MPD>)",
      "http://h/m.mpd");
  // at(0) fails the test with an exception instead of reading out of range if no period was
  // produced.
  const auto& reps = manifest.periods.at(0).representations;
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps[0].role, TrackRole::kBoth);
  EXPECT_EQ(reps[1].role, TrackRole::kAudio);
  EXPECT_EQ(reps[2].role, TrackRole::kBoth);
}

}  // namespace
