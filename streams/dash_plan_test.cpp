/*
 * Tests DASH track choice and planning end to end. Each case reads a manifest with
 * ReadDashManifest, chooses with ChooseDashTracks or FindDashTrack, then plans with PlanDash and
 * compares roles, ids, piece addresses or the failure status and detail. Two helpers flatten
 * results into strings, so whole lists compare in one expectation. The cases cover substitutes
 * across periods, refusals for protection, empty plans, out-of-bounds ranges and addresses, the
 * shared memory limit, fractional segment durations, and an id used by both a picture and a sound.
 */
#include "streams/dash_plan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "streams/dash_test_manifests.h"

namespace {

// One "role id" line per track, in order, for example "video v720".
std::vector<std::string> ChosenIds(const std::vector<StreamTrack>& tracks) {
  std::vector<std::string> lines;
  for (const StreamTrack& track : tracks) lines.push_back(std::string(TrackRoleName(track.role)) + " " + track.id);
  return lines;
}

// One line per piece: "| " marks a discontinuity and "init " an initialization piece, followed by
// the absolute address.
std::vector<std::string> Addresses(const StreamTrack& track) {
  std::vector<std::string> lines;
  for (const StreamPiece& piece : track.pieces) {
    lines.push_back((piece.discontinuity ? "| " : "") + (piece.kind == PieceKind::kInit ? "init " : std::string()) +
                    piece.address);
  }
  return lines;
}

TEST(ChooseDashTracks, PicksThePictureAndTheBestSound) {
  struct Row {
    const char* name;
    const char* manifest;
    StreamQuality quality;
    std::vector<std::string> chosen;
  };
  // Codecs that name both a picture and a sound make both representations kBoth, so there is no
  // separate sound. k480 takes the 360 one, and kAudio, finding no sound, falls back to the best
  // picture, the 720 one.
  const char* muxedOnly = R"(<MPD><Period><AdaptationSet mimeType="video/mp4" codecs="avc1.4d401f,mp4a.40.2">
      <Representation id="lo" bandwidth="1" height="360"/><Representation id="hi" bandwidth="2" height="720"/>
      </AdaptationSet></Period></MPD>)";
  // A kVideo picture with no sound anywhere comes back as kBoth.
  const char* pictureOnly = R"(<MPD><Period><AdaptationSet contentType="video">
      <Representation id="p" bandwidth="1" height="360"/></AdaptationSet></Period></MPD>)";
  // The protected set comes first and is higher in both height and bandwidth, yet the clear 360
  // representation is chosen.
  const char* someProtected = R"(<MPD><Period>
      <AdaptationSet contentType="video"><ContentProtection schemeIdUri="urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"/>
        <Representation id="drm" bandwidth="9" height="1080"/></AdaptationSet>
      <AdaptationSet contentType="video"><Representation id="clear" bandwidth="1" height="360"/></AdaptationSet>
      </Period></MPD>)";
  // kBest and k480 pick different pictures from the same first period but the same sound; kAudio
  // drops the picture, and for the file manifest the sound of higher bandwidth wins.
  const Row rows[] = {
      {"best: the highest picture of the first period",
       kTwoPeriodManifest,
       StreamQuality::kBest,
       {"video v720", "audio a128"}},
      {"480", kTwoPeriodManifest, StreamQuality::k480, {"video v480", "audio a128"}},
      {"audio", kTwoPeriodManifest, StreamQuality::kAudio, {"audio a128"}},
      {"files: the better sound", kFileManifest, StreamQuality::kBest, {"video 1", "audio 3"}},
      {"muxed", muxedOnly, StreamQuality::k480, {"both lo"}},
      {"muxed for audio", muxedOnly, StreamQuality::kAudio, {"both hi"}},
      {"a picture without sound is the whole video", pictureOnly, StreamQuality::kBest, {"both p"}},
      {"clear before protected", someProtected, StreamQuality::kBest, {"both clear"}},
      {"nothing", "<MPD><Period/></MPD>", StreamQuality::kBest, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ChosenIds(ChooseDashTracks(ReadDashManifest(row.manifest, "http://h/m.mpd"), row.quality)), row.chosen);
  }
}

TEST(PlanDash, PlansEveryPeriodAndStandsInForMissingRepresentations) {
  const DashManifest manifest = ReadDashManifest(kTwoPeriodManifest, "http://h/show/manifest.mpd");
  const std::vector<StreamTrack> chosen = ChooseDashTracks(manifest, StreamQuality::kBest);
  const StreamPlan plan = PlanDash(manifest, chosen);
  ASSERT_EQ(plan.status, StreamStatus::kReady) << plan.detail;
  EXPECT_FALSE(plan.live);
  ASSERT_EQ(plan.tracks.size(), 2u);
  EXPECT_EQ(plan.tracks[0].source, "http://h/show/manifest.mpd");
  EXPECT_EQ(plan.tracks[0].id, "v720");
  EXPECT_EQ(plan.tracks[0].role, TrackRole::kVideo);
  // Period one fills $RepresentationID$ with v720 and $Number%05d$ for two 4 s segments (00001,
  // 00002) under the base .../ad/high/. Period two opens with a discontinuity on its init piece
  // and numbers from 10.
  EXPECT_EQ(Addresses(plan.tracks[0]),
            (std::vector<std::string>{
                "init http://h/show/media/ad/high/v720/init.mp4", "http://h/show/media/ad/high/v720/00001.m4s",
                "http://h/show/media/ad/high/v720/00002.m4s", "| init http://h/show/media/v720-i.mp4",
                "http://h/show/media/v720-10.m4s", "http://h/show/media/v720-11.m4s"}));
  EXPECT_EQ(plan.tracks[1].id, "a128");
  // In period one the numbers in the sound addresses are the timeline's start times, 0 and 0 +
  // 192000. Period two has no a128, so a96, of the same role, takes its place and numbers from 1.
  EXPECT_EQ(Addresses(plan.tracks[1]),
            (std::vector<std::string>{"init http://h/show/media/ad/a-init.mp4", "http://h/show/media/ad/a-0.m4s",
                                      "http://h/show/media/ad/a-192000.m4s", "| init http://h/show/media/a96-i.mp4",
                                      "http://h/show/media/a96-1.m4s", "http://h/show/media/a96-2.m4s"}))
      << "a96 stands in for a128 in the second period";
}

TEST(PlanDash, FindsANamedRepresentation) {
  const DashManifest manifest = ReadDashManifest(kTwoPeriodManifest, "http://h/show/manifest.mpd");
  // v1080 is not in the first period, so it is found in a later one; the default role kBoth takes
  // the first id match.
  const std::optional<StreamTrack> track = FindDashTrack(manifest, "v1080");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->height, 1080);
  EXPECT_EQ(track->role, TrackRole::kVideo);
  const StreamPlan plan = PlanDash(manifest, {*track});
  ASSERT_EQ(plan.status, StreamStatus::kReady);
  // In the ad period v720 takes v1080's place, as the picture nearest in height to 1080.
  EXPECT_EQ(Addresses(plan.tracks.at(0)).front(), "init http://h/show/media/ad/high/v720/init.mp4")
      << "the nearest picture stands in where v1080 is missing";
  EXPECT_FALSE(FindDashTrack(manifest, "nope"));
}

TEST(PlanDash, RefusesWhatItCannotFetch) {
  struct Row {
    const char* name;
    const char* manifest;
    StreamStatus status;
    const char* detail;
    bool live = false;
  };
  // A protected picture names its scheme, and text that is no MPD passes the reader's detail
  // through. A dynamic manifest with no known duration yields no media pieces for v, so kEmpty
  // names v while live stays true. A period without representations chooses nothing, giving kEmpty
  // with an empty detail.
  const Row rows[] = {
      {"protected",
       R"(<MPD><Period><AdaptationSet contentType="video">
            <ContentProtection schemeIdUri="urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95"/>
            <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kProtected, "PlayReady"},
      {"not a manifest", "<html/>", StreamStatus::kUnreadable, "not a DASH manifest"},
      {"live without duration",
       R"(<MPD type="dynamic"><Period><AdaptationSet contentType="video"><SegmentTemplate media="$Number$.m4s" duration="2"/>
            <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kEmpty, "v", true},
      {"no representation", "<MPD><Period/></MPD>", StreamStatus::kEmpty, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DashManifest manifest = ReadDashManifest(row.manifest, "http://h/m.mpd");
    const StreamPlan plan = PlanDash(manifest, ChooseDashTracks(manifest, StreamQuality::kBest));
    // Statuses are compared by name, so a failure prints readable values.
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_EQ(plan.live, row.live);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

// Offsets and lengths from a manifest are checked like a playlist's, and
// addresses are kept short, before anything is planned.
TEST(PlanDash, RefusesRangesAndAddressesOutOfBounds) {
  struct Row {
    const char* name;
    std::string manifest;
    StreamStatus status;
    const char* detail;
  };
  // A representation of a segment list whose SegmentList holds `inner`.
  const auto listed = [](const std::string& inner) {
    // Wraps `inner` in a manifest with one representation, BaseURL all.mp4, and 1 s segments in a
    // 2 s presentation.
    return R"(<MPD mediaPresentationDuration="PT2S"><Period><AdaptationSet contentType="video">
      <Representation id="v" bandwidth="1"><BaseURL>all.mp4</BaseURL><SegmentList duration="1">)" +
           inner + "</SegmentList></Representation></AdaptationSet></Period></MPD>";
  };
  // 9000 characters, over the 8 KiB (8192) address limit on its own.
  const std::string longText(9000, 'a');
  // Ranges starting at 2^63 or ending at 2^64 − 1 lie past the largest signed 64-bit value, 2^63 −
  // 1; 10-5 runs backwards and "ten" is no number. The id row fills the template with a
  // 9000-character id twice. The last row keeps each part short but fills to 200 + 8000 + 1 + 1 =
  // 8202 characters for segment 1, over 8192.
  const Row rows[] = {
      {"a mediaRange at 2^63", listed(R"(<SegmentURL mediaRange="9223372036854775808-9223372036854775900"/>)"),
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a mediaRange to 2^64 - 1", listed(R"(<SegmentURL mediaRange="0-18446744073709551615"/>)"),
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a mediaRange backwards", listed(R"(<SegmentURL mediaRange="10-5"/>)"), StreamStatus::kUnreadable,
       "a byte range out of bounds"},
      {"a malformed mediaRange", listed(R"(<SegmentURL mediaRange="ten"/>)"), StreamStatus::kUnreadable,
       "a byte range out of bounds"},
      {"an Initialization range at 2^63",
       listed(R"(<Initialization range="9223372036854775808-9223372036855000000"/><SegmentURL mediaRange="0-9"/>)"),
       StreamStatus::kUnreadable, "a byte range out of bounds"},
      {"a media template over 8 KiB",
       R"(<MPD mediaPresentationDuration="PT2S"><Period><AdaptationSet contentType="video">
          <SegmentTemplate duration="1" media=")" + longText + R"($Number$"/>
          <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
      {"a representation id over 8 KiB",
       R"(<MPD mediaPresentationDuration="PT2S"><Period><AdaptationSet contentType="video">
          <SegmentTemplate duration="1" media="$RepresentationID$$RepresentationID$/$Number$"/>
          <Representation id=")" + longText + R"(" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
      {"a BaseURL over 8 KiB",
       R"(<MPD mediaPresentationDuration="PT2S"><BaseURL>)" + longText + R"(/</BaseURL><Period>
          <AdaptationSet contentType="video"><Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
      {"a filled template over 8 KiB",
       R"(<MPD mediaPresentationDuration="PT2S"><Period><AdaptationSet contentType="video">
          <SegmentTemplate duration="1" media=")" + std::string(200, 'm') + R"($RepresentationID$/$Number$"/>
          <Representation id=")" + std::string(8000, 'i') + R"(" bandwidth="1"/></AdaptationSet></Period></MPD>)",
       StreamStatus::kUnreadable, "an address longer than 8 KiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DashManifest manifest = ReadDashManifest(row.manifest, "http://h/m.mpd");
    const StreamPlan plan = PlanDash(manifest, ChooseDashTracks(manifest, StreamQuality::kBest));
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

// A manifest of 3.6 MB whose 1 MiB media template would be filled for
// 199,999 segments is refused at once.
TEST(PlanDash, RefusesAHugeMediaTemplateOnEverySegment) {
  // 199999 one-second segments; the template alone is over 8 KiB, so the address limit refuses it
  // before the plan's total size matters.
  const std::string manifest = R"(<MPD mediaPresentationDuration="PT199999S"><Period><AdaptationSet contentType="video">
      <SegmentTemplate duration="1" media=")" + std::string(std::size_t{1} << 20, 't') + R"($Number$"/>
      <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)";
  const DashManifest read = ReadDashManifest(manifest, "http://h/m.mpd");
  const StreamPlan plan = PlanDash(read, ChooseDashTracks(read, StreamQuality::kBest));
  EXPECT_EQ(plan.status, StreamStatus::kUnreadable);
  EXPECT_EQ(plan.detail, "an address longer than 8 KiB");
}

// Addresses near the limit on every segment add up past what a plan may
// hold: refused as soon as they do.
TEST(PlanDash, RefusesAPlanOfTooManyBytes) {
  const std::string manifest = R"(<MPD mediaPresentationDuration="PT199999S"><Period><AdaptationSet contentType="video">
      <SegmentTemplate duration="1" media=")" + std::string(8000, 't') + R"($Number$"/>
      <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)";
  const DashManifest read = ReadDashManifest(manifest, "http://h/m.mpd");
  const StreamPlan plan = PlanDash(read, ChooseDashTracks(read, StreamQuality::kBest));
  EXPECT_EQ(plan.status, StreamStatus::kTooLarge);
  EXPECT_EQ(plan.detail, "its segments would take more than 256 MiB of memory");
}

// Durations written as decimals ("2000000.0") count segments as whole ones do.
TEST(PlanDash, CountsSegmentsOfADecimalDuration) {
  struct Row {
    const char* name;
    const char* duration;
    const char* timescale;
    std::size_t segments;
  };
  // A 12 s presentation: 2000000 / 1000000 = 2 s per segment gives 6 segments, and 1.5 / 1 = 1.5 s
  // gives 12 / 1.5 = 8.
  const Row rows[] = {
      {"whole", "2000000", "1000000", 6},
      {"a decimal point", "2000000.0", "1000000", 6},
      {"a fraction", "1.5", "1", 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string manifest = std::string(R"(<MPD mediaPresentationDuration="PT12S"><Period>
        <AdaptationSet contentType="video"><SegmentTemplate timescale=")") +
                                 row.timescale + R"(" duration=")" + row.duration + R"(" media="$Number$.m4s"/>
        <Representation id="v" bandwidth="1"/></AdaptationSet></Period></MPD>)";
    const DashManifest read = ReadDashManifest(manifest, "http://h/m.mpd");
    const StreamPlan plan = PlanDash(read, ChooseDashTracks(read, StreamQuality::kBest));
    ASSERT_EQ(plan.status, StreamStatus::kReady) << plan.detail;
    EXPECT_EQ(plan.tracks.at(0).pieces.size(), row.segments);
    double seconds = 0;
    for (const StreamPiece& piece : plan.tracks[0].pieces) seconds += piece.seconds;
    // Summed seconds must equal segment length times count: 2 × 6 = 12 and 1.5 × 8 = 12.
    EXPECT_DOUBLE_EQ(seconds, std::strtod(row.duration, nullptr) / std::strtod(row.timescale, nullptr) *
                                  static_cast<double>(row.segments));
  }
}

// An id that an audio and a video adaptation set both use gives one picture
// and one sound, each from its own set.
TEST(PlanDash, TellsPictureFromSoundOfTheSameId) {
  const DashManifest manifest = ReadDashManifest(
      R"(<MPD mediaPresentationDuration="PT4S"><Period>
        <AdaptationSet contentType="video"><SegmentTemplate duration="2" media="video/$RepresentationID$/$Number$.m4s"/>
          <Representation id="1" bandwidth="900000" height="720" codecs="avc1.64001f"/></AdaptationSet>
        <AdaptationSet contentType="audio"><SegmentTemplate duration="2" media="audio/$RepresentationID$/$Number$.m4s"/>
          <Representation id="1" bandwidth="128000" codecs="mp4a.40.2"/></AdaptationSet>
      </Period></MPD>)",
      "http://h/m.mpd");
  const std::vector<StreamTrack> chosen = ChooseDashTracks(manifest, StreamQuality::kBest);
  // The choice keeps one track of each kind, so PlanDash must match by kind as well as by id to
  // keep the two sets of addresses apart.
  EXPECT_EQ(ChosenIds(chosen), (std::vector<std::string>{"video 1", "audio 1"}));
  const StreamPlan plan = PlanDash(manifest, chosen);
  ASSERT_EQ(plan.status, StreamStatus::kReady) << plan.detail;
  ASSERT_EQ(plan.tracks.size(), 2u);
  EXPECT_EQ(Addresses(plan.tracks[0]), (std::vector<std::string>{"http://h/video/1/1.m4s", "http://h/video/1/2.m4s"}));
  EXPECT_EQ(Addresses(plan.tracks[1]), (std::vector<std::string>{"http://h/audio/1/1.m4s", "http://h/audio/1/2.m4s"}));
  // With a role given, FindDashTrack returns the representation of that kind, even though the
  // video one comes first in the period.
  const std::optional<StreamTrack> sound = FindDashTrack(manifest, "1", TrackRole::kAudio);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->role, TrackRole::kAudio);
  EXPECT_EQ(FindDashTrack(manifest, "1", TrackRole::kVideo)->role, TrackRole::kVideo);
}

}  // namespace
