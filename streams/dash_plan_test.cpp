#include "streams/dash_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/dash_test_manifests.h"

namespace {

std::vector<std::string> ChosenIds(const std::vector<StreamTrack>& tracks) {
  std::vector<std::string> lines;
  for (const StreamTrack& track : tracks) lines.push_back(std::string(TrackRoleName(track.role)) + " " + track.id);
  return lines;
}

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
  const char* muxedOnly = R"(<MPD><Period><AdaptationSet mimeType="video/mp4" codecs="avc1.4d401f,mp4a.40.2">
      <Representation id="lo" bandwidth="1" height="360"/><Representation id="hi" bandwidth="2" height="720"/>
      </AdaptationSet></Period></MPD>)";
  const char* pictureOnly = R"(<MPD><Period><AdaptationSet contentType="video">
      <Representation id="p" bandwidth="1" height="360"/></AdaptationSet></Period></MPD>)";
  const char* someProtected = R"(<MPD><Period>
      <AdaptationSet contentType="video"><ContentProtection schemeIdUri="urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"/>
        <Representation id="drm" bandwidth="9" height="1080"/></AdaptationSet>
      <AdaptationSet contentType="video"><Representation id="clear" bandwidth="1" height="360"/></AdaptationSet>
      </Period></MPD>)";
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
  EXPECT_EQ(Addresses(plan.tracks[0]),
            (std::vector<std::string>{
                "init http://h/show/media/ad/high/v720/init.mp4", "http://h/show/media/ad/high/v720/00001.m4s",
                "http://h/show/media/ad/high/v720/00002.m4s", "| init http://h/show/media/v720-i.mp4",
                "http://h/show/media/v720-10.m4s", "http://h/show/media/v720-11.m4s"}));
  EXPECT_EQ(plan.tracks[1].id, "a128");
  EXPECT_EQ(Addresses(plan.tracks[1]),
            (std::vector<std::string>{"init http://h/show/media/ad/a-init.mp4", "http://h/show/media/ad/a-0.m4s",
                                      "http://h/show/media/ad/a-192000.m4s", "| init http://h/show/media/a96-i.mp4",
                                      "http://h/show/media/a96-1.m4s", "http://h/show/media/a96-2.m4s"}))
      << "a96 stands in for a128 in the second period";
}

TEST(PlanDash, FindsANamedRepresentation) {
  const DashManifest manifest = ReadDashManifest(kTwoPeriodManifest, "http://h/show/manifest.mpd");
  const std::optional<StreamTrack> track = FindDashTrack(manifest, "v1080");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->height, 1080);
  EXPECT_EQ(track->role, TrackRole::kVideo);
  const StreamPlan plan = PlanDash(manifest, {*track});
  ASSERT_EQ(plan.status, StreamStatus::kReady);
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
    EXPECT_EQ(StreamStatusName(plan.status), StreamStatusName(row.status));
    EXPECT_EQ(plan.detail, row.detail);
    EXPECT_EQ(plan.live, row.live);
    EXPECT_TRUE(plan.tracks.empty());
  }
}

}  // namespace
