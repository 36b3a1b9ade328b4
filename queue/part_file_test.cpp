/*
 * Each case arranges files, links and notes in a fresh folder, then checks the name ClaimPartFile
 * takes and whether it took up an earlier note. It also checks that the claimed part file is a
 * regular file rather than a link, and that no file reached through a link was changed. Further
 * cases cover a part file owned by another user, a folder that does not exist, and two claims on
 * one target without closing the first.
 */
#include "queue/part_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "testing/test_folder.h"

namespace {

constexpr char kAddress[] = "http://h/v.mp4";

void Put(const Path& path, const std::string& content) {
  ASSERT_TRUE(WriteWholeFile(path, Bytes(content.begin(), content.end())));
}

// A note for `address` and `etag` whose single range runs from 0 to total - 1, with `got` as its
// third value.
std::string Note(std::string address, std::string etag, std::int64_t total, std::int64_t got) {
  return RangeRecordText(RangeRecord{std::move(address), total, std::move(etag), "", {{0, total - 1, got}}});
}

TEST(ClaimPartFile, TakesANameOnlyWithAPartFileOfItsOwn) {
  struct Row {
    const char* name;
    std::function<void(const Path& directory)> arrange;
    const char* claimed;  // the name claimed, in the directory
    bool takenUp;         // an earlier queue's part file was taken up
  };
  // Descriptor opened by one arrange step; the loop closes it after that row's claim and resets
  // it, so the lock lasts exactly through the claim.
  int held = -1;
  const std::vector<Row> rows = {
      {"nothing there", [](const Path&) {}, "v.mp4", false},
      {"a link to another file at the part file's name",
       [](const Path& d) {
         Put(d + "victim", "precious");
         // A note sits beside the link, yet the expected name is "v (2).mp4" and "victim" must
         // keep its content.
         ASSERT_EQ(::symlink((d + "victim").c_str(), (d + "v.mp4.part").c_str()), 0);
         Put(d + "v.mp4.part.ranges", Note(kAddress, "", 8, 8));
       },
       "v (2).mp4", false},
      {"a broken link there", [](const Path& d) { ASSERT_EQ(::symlink("/nowhere", (d + "v.mp4.part").c_str()), 0); },
       "v (2).mp4", false},
      {"a part file without a note", [](const Path& d) { Put(d + "v.mp4.part", "abc"); }, "v (2).mp4", false},
      {"a forged note: ten bytes of a million",
       [](const Path& d) {
         Put(d + "v.mp4.part", std::string(10, 'x'));
         // The note claims a million bytes beside a 10-byte part file, and the expected result is
         // a new name, not a take-up.
         Put(d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{kAddress, 1000000, "", "", {{0, 9, 10}}}));
       },
       "v (2).mp4", false},
      {"a sound note of the same address",
       [](const Path& d) {
         Put(d + "v.mp4.part", "0123");
         Put(d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{kAddress, 8, "", "", {{0, 7, 4}}}));
       },
       "v.mp4", true},
      {"a sound note of another address (a link analysed anew)",
       [](const Path& d) {
         Put(d + "v.mp4.part", "0123");
         // Another address and an ETag are still taken up, since the server later judges whether
         // the file is the same.
         Put(d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{"http://h/new?sig=2", 8, "\"e\"", "", {{0, 7, 4}}}));
       },
       "v.mp4", true},
      {"a part file another queue is writing",
       [&held](const Path& d) {
         Put(d + "v.mp4.part", "0123");
         Put(d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{kAddress, 8, "", "", {{0, 7, 4}}}));
         // The part file stays open, as another queue's would, so the claim must pass it by.
         held = SystemQueueDisk().OpenPart(d + "v.mp4.part", false);
         ASSERT_GE(held, 0);
       },
       "v (2).mp4", false},
      {"a part file with another name too",
       [](const Path& d) {
         Put(d + "victim", "0123");
         // A hard link gives the part file a second name, and the expected name moves on to "v
         // (2).mp4".
         ASSERT_EQ(::link((d + "victim").c_str(), (d + "v.mp4.part").c_str()), 0);
         Put(d + "v.mp4.part.ranges", RangeRecordText(RangeRecord{kAddress, 8, "", "", {{0, 7, 4}}}));
       },
       "v (2).mp4", false},
      {"the name taken by a file", [](const Path& d) { Put(d + "v.mp4", "old"); }, "v (2).mp4", false},
      {"the name taken by a broken link", [](const Path& d) { ASSERT_EQ(::symlink("/nowhere", (d + "v.mp4").c_str()), 0); },
       "v (2).mp4", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Path directory = FreshDirectory("part");
    row.arrange(directory);
    // No takenByOther, so only the disk decides.
    const PartClaim claim = ClaimPartFile(directory + "v.mp4", SystemQueueDisk(), {});
    ASSERT_GE(claim.file, 0) << claim.error;
    EXPECT_EQ(claim.target, directory + row.claimed);
    EXPECT_EQ(claim.record.has_value(), row.takenUp);
    struct stat status {};
    // lstat rather than stat, so a symbolic link at the part path shows as a link, not as the file
    // it points to.
    ASSERT_EQ(::lstat(PartPathOf(claim.target).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // "victim" exists only in the link rows; "precious" is the symbolic-link row's content and
    // "0123" the hard-link row's, and either must be unchanged.
    if (FileExists(directory + "victim")) {
      EXPECT_TRUE(Content(directory + "victim") == "precious" || Content(directory + "victim") == "0123");
    }
    SystemQueueDisk().Close(claim.file);
    // Closing after the claim keeps the lock in place while the claim runs.
    if (held >= 0) SystemQueueDisk().Close(held);
    held = -1;
  }
}

TEST(ClaimPartFile, LeavesAnotherUsersPartFileAlone) {
  // Giving the part file to another user id needs the superuser.
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another user here";
  const Path directory = FreshDirectory("part");
  Put(directory + "v.mp4.part", "0123");
  Put(directory + "v.mp4.part.ranges", RangeRecordText(RangeRecord{kAddress, 8, "", "", {{0, 7, 4}}}));
  ASSERT_EQ(::chown((directory + "v.mp4.part").c_str(), 65534, 65534), 0);
  const PartClaim claim = ClaimPartFile(directory + "v.mp4", SystemQueueDisk(), {});
  ASSERT_GE(claim.file, 0);
  EXPECT_EQ(claim.target, directory + "v (2).mp4");
  SystemQueueDisk().Close(claim.file);
}

TEST(ClaimPartFile, SaysWhyWhenNoNameCanBeClaimed) {
  // The folder "missing" does not exist, so creating the part file fails with ENOENT and no
  // further name is tried.
  const PartClaim claim =
      ClaimPartFile(FreshDirectory("part") + "missing/v.mp4", SystemQueueDisk(), {});
  EXPECT_EQ(claim.file, -1);
  EXPECT_EQ(claim.error, ENOENT);
}

TEST(ClaimPartFile, TwoQueuesAtOnceTakeTwoNames) {
  const Path directory = FreshDirectory("part");
  // The first claim stays open, so the second finds a fresh part file with no note beside it and
  // moves to "v (2).mp4".
  const PartClaim first = ClaimPartFile(directory + "v.mp4", SystemQueueDisk(), {});
  const PartClaim second = ClaimPartFile(directory + "v.mp4", SystemQueueDisk(), {});
  ASSERT_GE(first.file, 0);
  ASSERT_GE(second.file, 0);
  EXPECT_EQ(first.target, directory + "v.mp4");
  EXPECT_EQ(second.target, directory + "v (2).mp4");
  SystemQueueDisk().Close(first.file);
  SystemQueueDisk().Close(second.file);
}

}  // namespace
