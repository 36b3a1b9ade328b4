#include "exports/queue_items.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/system.h"
#include "testing/test_folder.h"

namespace {

TEST(DownloadItemsFor, NamesEveryRowAndNeverTheSameTwice) {
  const Path directory = FreshDirectory("items");
  ASSERT_TRUE(WriteWholeFile(directory + "t - 01.mp4", Bytes{'x'}));
  const std::vector<AddressRow> rows = {
      {"1", "t", "http://h/a.mp4", "Referer: r\r\n"},
      {"2", "t", "http://h/get?id=2", ""},
      {"3", "../x/..", "http://h/c.flv", ""},
  };
  const std::vector<DownloadItem> items = DownloadItemsFor(rows, directory);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].target, directory + "t - 01 (2).mp4");
  EXPECT_EQ(items[0].finished, directory + "t - 01.mp4");
  EXPECT_EQ(items[1].finished, "");
  EXPECT_EQ(items[0].headers, "Referer: r\r\n");
  EXPECT_FALSE(items[0].extensionFromType);
  EXPECT_EQ(items[1].target, directory + "t - 02.mp4");
  EXPECT_TRUE(items[1].extensionFromType);
  EXPECT_EQ(items[2].target, directory + "_x_.. - 03.flv");
}

}  // namespace
