#include "streams/stream_quality.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamQuality, ReadsAndWritesItsWords) {
  for (const StreamQuality quality :
       {StreamQuality::kBest, StreamQuality::k1080, StreamQuality::k720, StreamQuality::k480, StreamQuality::kAudio}) {
    SCOPED_TRACE(std::string(QualityWord(quality)));
    EXPECT_EQ(QualityFromWord(QualityWord(quality)), quality);
  }
  EXPECT_EQ(QualityFromWord(""), StreamQuality::kBest);
  EXPECT_FALSE(QualityFromWord("1080p"));
  EXPECT_FALSE(QualityFromWord("bv*+ba"));
  EXPECT_FALSE(QualityFromWord("Best"));
  EXPECT_EQ(MaxHeight(StreamQuality::k720), 720);
  EXPECT_EQ(MaxHeight(StreamQuality::kBest), 0);
}

TEST(StreamQuality, PrefersThePictureThatSuitsTheQuality) {
  struct Row {
    const char* name;
    StreamQuality quality;
    int height;
    std::int64_t bandwidth;
    int otherHeight;
    std::int64_t otherBandwidth;
    bool preferred;
  };
  const Row rows[] = {
      {"best: higher wins", StreamQuality::kBest, 1080, 1, 720, 9, true},
      {"best: lower loses", StreamQuality::kBest, 720, 9, 1080, 1, false},
      {"same height: bandwidth", StreamQuality::kBest, 720, 9, 720, 1, true},
      {"equal: not preferred", StreamQuality::kBest, 720, 1, 720, 1, false},
      {"720: within beats above", StreamQuality::k720, 480, 1, 1080, 9, true},
      {"720: the higher within", StreamQuality::k720, 720, 1, 480, 9, true},
      {"720: above, the lower wins", StreamQuality::k720, 1080, 1, 2160, 1, true},
      {"unknown height counts as within", StreamQuality::k480, 0, 1, 720, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PreferPicture(row.quality, row.height, row.bandwidth, row.otherHeight, row.otherBandwidth),
              row.preferred);
  }
}

}  // namespace
