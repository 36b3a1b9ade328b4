/*
 * Tests how DownloadItemsFor turns result rows into download-queue items. Names are made unique
 * against files on disk and against earlier items, an earlier finished file is picked up, and a
 * stream or a group of picture and sound rows becomes one muxed item.
 */
#include "exports/queue_items.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/system.h"
#include "testing/test_folder.h"

namespace {

TEST(DownloadItemsFor, NamesEveryRowAndNeverTheSameTwice) {
  const Path directory = FreshDirectory("items");
  // With "t - 01.mp4" on disk, row 1 gets "t - 01 (2).mp4" as its target and the existing file as
  // its finished one.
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
  // Row 2's address names no extension, so its name defaults to .mp4 and the extension is later
  // taken from the answer's type.
  EXPECT_TRUE(items[1].extensionFromType);
  // The title "../x/.." is made safe as "_x_..", so it cannot leave the folder.
  EXPECT_EQ(items[2].target, directory + "_x_.. - 03.flv");
}

}  // namespace

namespace {

// Builds a row titled "t" with a Referer header and the given stream kind, track, role and group.
AddressRow StreamRow(const std::string& id, const std::string& address, std::optional<StreamKind> kind,
                     const std::string& track, TrackRole role, const std::string& group) {
  AddressRow row{id, "t", address, "Referer: r\r\n"};
  row.stream = LinkStream{kind, track, role, group};
  return row;
}

TEST(DownloadItemsFor, AStreamOrAVideosPictureAndSoundAreOneMuxedItem) {
  const Path directory = FreshDirectory();
  // Rows 2 and 4 share group "2" as the DASH picture and sound of one manifest, and rows 5 and 6
  // share group "3" as plain files; row 1 is a lone HLS stream and row 3 a plain file.
  const std::vector<AddressRow> rows = {
      StreamRow("1", "http://h/a/index.m3u8", StreamKind::kHls, "", TrackRole::kBoth, ""),
      StreamRow("2", "http://h/m.mpd", StreamKind::kDash, "v1", TrackRole::kVideo, "2"),
      StreamRow("3", "http://h/plain.mp4", std::nullopt, "", TrackRole::kBoth, ""),
      StreamRow("4", "http://h/m.mpd", StreamKind::kDash, "a1", TrackRole::kAudio, "2"),
      StreamRow("5", "http://h/v.mp4", std::nullopt, "", TrackRole::kVideo, "3"),
      StreamRow("6", "http://h/a.m4a", std::nullopt, "", TrackRole::kAudio, "3"),
  };
  const std::vector<DownloadItem> items = DownloadItemsFor(rows, directory);
  // Six rows make four items, because each group's later row joins the item of its first row.
  ASSERT_EQ(items.size(), 4u);

  EXPECT_EQ(items[0].target, directory + "t - 01.mp4") << "named by what it holds, not by its playlist";
  ASSERT_EQ(items[0].streams.size(), 1u);
  EXPECT_EQ(items[0].streams[0].kind, StreamKind::kHls);
  EXPECT_EQ(items[0].streams[0].address, "http://h/a/index.m3u8");
  EXPECT_TRUE(IsMuxedItem(items[0]));
  EXPECT_FALSE(items[0].extensionFromType);

  EXPECT_EQ(items[1].target, directory + "t - 02.mp4");
  ASSERT_EQ(items[1].streams.size(), 2u) << "the group's picture and sound";
  EXPECT_EQ(items[1].streams[0].track, "v1");
  EXPECT_EQ(items[1].streams[1].track, "a1");
  EXPECT_EQ(items[1].streams[0].role, TrackRole::kVideo) << "an id may name a picture and a sound: the row says which";
  EXPECT_EQ(items[1].streams[1].role, TrackRole::kAudio);
  EXPECT_EQ(items[1].headers, "Referer: r\r\n");

  EXPECT_EQ(items[2].target, directory + "t - 03.mp4");
  EXPECT_FALSE(IsMuxedItem(items[2]));

  // The plain-file group is named after row 5 and keeps both addresses as track files rather than
  // streams.
  EXPECT_EQ(items[3].target, directory + "t - 05.mp4");
  EXPECT_TRUE(items[3].streams.empty());
  EXPECT_EQ(items[3].trackFiles, (std::vector<std::string>{"http://h/v.mp4", "http://h/a.m4a"}));
}

}  // namespace

namespace {

TEST(DownloadItemsFor, AStreamsFinishedVideoIsTheOneOfItsNameWhateverItsContainer) {
  const Path directory = FreshDirectory();
  // A .webm for 01 is found as the finished video while the target keeps "t - 01.mp4"; the .mp4
  // for 02 also takes the name, so that target moves to "(2)".
  ASSERT_TRUE(WriteWholeFile(directory + "t - 01.webm", Bytes{'x'}));
  ASSERT_TRUE(WriteWholeFile(directory + "t - 02.mp4", Bytes{'x'}));
  const struct {
    const char* name;
    Path target;
    Path finished;
  } rows[] = {
      {"a WebM video", "t - 01.mp4", "t - 01.webm"},
      {"an MP4 video, which takes the name", "t - 02 (2).mp4", "t - 02.mp4"},
      {"none", "t - 03.mp4", ""},
  };
  const std::vector<AddressRow> streams = {
      StreamRow("1", "http://h/1.m3u8", StreamKind::kHls, "", TrackRole::kBoth, ""),
      StreamRow("2", "http://h/2.m3u8", StreamKind::kHls, "", TrackRole::kBoth, ""),
      StreamRow("3", "http://h/3.m3u8", StreamKind::kHls, "", TrackRole::kBoth, ""),
  };
  const std::vector<DownloadItem> items = DownloadItemsFor(streams, directory);
  ASSERT_EQ(items.size(), 3u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(items[i].target, directory + rows[i].target);
    EXPECT_EQ(items[i].finished, rows[i].finished.empty() ? Path() : directory + rows[i].finished);
  }
}

}  // namespace
