/*
 * Tests when the parts of a finished queue are joined and where the joined video goes. Finished
 * builds a finished queue whose items have the given states and the paths "/d/v - 01.flv" onward.
 */
#include "exports/joined_video.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/system.h"
#include "testing/test_folder.h"
#include "text/gbk_literal.h"

namespace {

QueueProgress Finished(std::vector<ItemState> states) {
  QueueProgress progress;
  progress.finished = true;
  for (std::size_t i = 0; i < states.size(); ++i) {
    ItemProgress item;
    item.state = states[i];
    // The number is padded with a literal 0, which matches "NN" only for fewer than ten items.
    item.path = "/d/v - 0" + std::to_string(i + 1) + ".flv";
    progress.items.push_back(item);
  }
  return progress;
}

TEST(PartsToJoin, OnlyWhenEveryItemArrivedAndThereAreSeveral) {
  const struct {
    std::vector<ItemState> states;
    std::size_t parts;
  } cases[] = {
      {{ItemState::kDone, ItemState::kDone, ItemState::kDone}, 3},
      {{ItemState::kDone, ItemState::kFailed, ItemState::kDone}, 0},
      {{ItemState::kDone, ItemState::kCancelled}, 0},
      {{ItemState::kDone}, 0},
      {{}, 0},
  };
  // A failed or cancelled item, a single item, or no items at all each give no parts.
  for (const auto& c : cases) EXPECT_EQ(PartsToJoin(Finished(c.states)).size(), c.parts);
  const std::vector<Path> parts = PartsToJoin(Finished({ItemState::kDone, ItemState::kDone}));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "/d/v - 01.flv");
  EXPECT_EQ(parts[1], "/d/v - 02.flv");
}

TEST(JoinedVideoPath, TitleWithTheFirstPartsExtensionNeverAnExistingFile) {
  const Path directory = FreshDirectory("joined");
  // taken.mp4 already exists, so the "taken" case must fall back to "taken (2).mp4".
  ASSERT_TRUE(WriteWholeFile(directory + "taken.mp4", Bytes{'x'}));
  const struct {
    Text title;
    Path firstPart;
    Path expected;
  } cases[] = {
      {Gbk("视频"), directory + "视频 - 01.flv", directory + "视频.flv"},
      {"", directory + "01.ts", directory + "合并后的视频.ts"},
      {" . ", directory + "01.ts", directory + "合并后的视频.ts"},
      {"a/../b", directory + "x - 01.mkv", directory + "a_.._b.mkv"},
      {"taken", directory + "taken - 01.mp4", directory + "taken (2).mp4"},
      {"noext", directory + "part", directory + "noext"},
  };
  // The cases cover a GBK title, empty and blank-and-dot titles that take the default name, a path
  // separator made safe, a taken name, and a first part without an extension, which gives a name
  // without one.
  for (const auto& c : cases) EXPECT_EQ(JoinedVideoPath(c.title, c.firstPart), c.expected) << c.title;
}

}  // namespace
