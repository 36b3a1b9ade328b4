/*
 * Tests ClaimStreamFiles on a real folder through SystemQueueDisk: which name a two-track stream
 * download gets, which part files it made or took up, and that files it did not make stay byte for
 * byte as they were. A disk that wraps the real one but fails every note read covers the path
 * where the claim gives up. Each test closes a claim's descriptors before it inspects the folder.
 */
#include "queue/stream_claim.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include "testing/test_folder.h"

namespace {

// The note of an earlier queue for two tracks, with `units` units of 16
// bytes of the first track noted.
std::string EarlierNote(std::size_t units) {
  StreamRecord record;
  // The same two fingerprints are given to StreamRecordLimit in the tests, so the size limit is
  // computed for notes made here.
  record.fingerprints = {"60000-0123456789abcdef", "1-0123456789abcdef"};
  for (std::size_t unit = 0; unit < units; ++unit) {
    // Unit u of track 0 covers bytes u·16 to u·16+15. Two units therefore span 32 bytes, which is
    // why the part files placed beside such notes hold 32 bytes.
    record.units.push_back(NotedUnit{0, unit, static_cast<std::int64_t>(unit) * 16, 16});
  }
  return StreamRecordText(record);
}

// What each file of `folder` holds, by name; a link as "-> TARGET".
std::map<std::string, std::string> Files(const TestFolder& folder, const std::vector<std::string>& names) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names) {
    char target[256];
    // readlink succeeds only on a symbolic link, so a link is recorded by where it points, not
    // followed. Any other file is read whole.
    const ssize_t link = ::readlink(folder.In(name).c_str(), target, sizeof target);
    if (link >= 0) {
      files[name] = "-> " + std::string(target, static_cast<std::size_t>(link));
      continue;
    }
    const Bytes bytes = ReadWholeFile(folder.In(name));
    files[name] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

TEST(StreamClaim, TakesANameOnlyWithFilesOfItsOwnAndLeavesOthersAlone) {
  QueueDisk& disk = SystemQueueDisk();
  // The limit is built for 60001 units, so the 59999-unit note of the over-1-MiB row still fits
  // under it.
  const std::size_t limit = StreamRecordLimit({"60000-0123456789abcdef", "1-0123456789abcdef"}, 60001);
  const struct {
    const char* name;
    std::function<void(const TestFolder&)> arrange;
    std::vector<std::string> theirs;  // files there before, left as they are
    std::string target;
    bool record;                 // an earlier queue's note was taken up
    // One flag for each of the two tracks: whether the claim made that part file. A part file that
    // was taken up shows as false.
    std::vector<bool> made;
  } rows[] = {
      {"nothing there", [](const TestFolder&) {}, {}, "v.mp4", false, {true, true}},
      {"the name itself", [](const TestFolder& f) { f.Put("v.mp4", "done"); }, {"v.mp4"}, "v (2).mp4", false,
       {true, true}},
      {"a user's file of the part file's name", [](const TestFolder& f) { f.Put("v.mp4.part", "mine"); },
       {"v.mp4.part"}, "v (2).mp4", false, {true, true}},
      {"a user's file of the second track's part file's name",
       [](const TestFolder& f) { f.Put("v.mp4.track2.part", "mine"); }, {"v.mp4.track2.part"}, "v (2).mp4", false,
       {true, true}},
      {"a file of the note's name that is no stream note",
       [](const TestFolder& f) { f.Put("v.mp4.part.pieces", "my notes"); }, {"v.mp4.part.pieces"}, "v (2).mp4",
       false, {true, true}},
      {"a file of the muxed video's name", [](const TestFolder& f) { f.Put("v.mp4.part.muxed", "mine"); },
       {"v.mp4.part.muxed"}, "v (2).mp4", false, {true, true}},
      {"a link where the part file would go",
       [](const TestFolder& f) {
         f.Put("elsewhere", "mine");
         // A link at the part file's name counts as taken. The claim moves to "v (2).mp4", and
         // neither the link nor the file it points to is changed.
         ASSERT_EQ(::symlink(f.In("elsewhere").c_str(), f.In("v.mp4.part").c_str()), 0);
       },
       {"elsewhere", "v.mp4.part"}, "v (2).mp4", false, {true, true}},
      {"an earlier queue's note and first part file",
       [](const TestFolder& f) {
         // A sound note plus the first track's part file are taken up. The first part stays as it
         // is (made false), and only the missing second part is made.
         f.Put("v.mp4.part.pieces", EarlierNote(2));
         f.Put("v.mp4.part", std::string(32, 'a'));
       },
       {}, "v.mp4", true, {false, true}},
      {"an earlier queue's note of over 1 MiB",
       [](const TestFolder& f) {
         f.Put("v.mp4.part.pieces", EarlierNote(59999));
         f.Put("v.mp4.part", std::string(59999 * 16, 'a'));
       },
       {}, "v.mp4", true, {false, true}},
      {"a note larger than the plan can need",
       [limit](const TestFolder& f) {
         // Padding the note with `limit` line feeds pushes it past the limit. It then counts as
         // not this plan's, its files stay, and the name is passed over.
         f.Put("v.mp4.part.pieces", EarlierNote(2) + std::string(limit, '\n'));
         f.Put("v.mp4.part", std::string(32, 'a'));
       },
       {"v.mp4.part.pieces", "v.mp4.part"}, "v (2).mp4", false, {true, true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder folder("claim");
    row.arrange(folder);
    const std::map<std::string, std::string> before = Files(folder, row.theirs);
    StreamClaim claim = ClaimStreamFiles(folder.In("v.mp4"), 2, limit, disk, nullptr);
    // Every row expects the claim to succeed; the error is printed when it does not.
    ASSERT_EQ(claim.files.size(), 2u) << claim.error;
    EXPECT_EQ(claim.target, folder.In(row.target));
    EXPECT_EQ(claim.record.has_value(), row.record);
    if (claim.record) {
      const Bytes note = ReadWholeFile(folder.In("v.mp4.part.pieces"));
      // The record written back as text must equal the note on disk, showing that the note was
      // read whole and not cut short.
      EXPECT_EQ(StreamRecordText(*claim.record), std::string(note.begin(), note.end())) << "read whole";
    }
    EXPECT_EQ(claim.made, row.made);
    for (int file : claim.files) disk.Close(file);
    // Compares the before and after snapshots of every file listed as theirs, links included.
    EXPECT_EQ(Files(folder, row.theirs), before) << "what was there is as it was";
    // When the claim moved on, a part file of the first name may remain only if it was theirs.
    // Both part files of the claimed name must exist.
    if (row.target != "v.mp4") {
      // Nothing the claim made is left of a name it did not take.
      const auto theirs = [&](const std::string& name) {
        return std::find(row.theirs.begin(), row.theirs.end(), name) != row.theirs.end();
      };
      EXPECT_EQ(disk.Exists(folder.In("v.mp4.part")), theirs("v.mp4.part"));
      EXPECT_EQ(disk.Exists(folder.In("v.mp4.track2.part")), theirs("v.mp4.track2.part"));
      EXPECT_TRUE(disk.Exists(folder.In(row.target + ".part")));
      EXPECT_TRUE(disk.Exists(folder.In(row.target + ".track2.part")));
    }
  }
}

TEST(StreamClaim, APartFileAnotherQueueHoldsIsLeftToIt) {
  QueueDisk& disk = SystemQueueDisk();
  TestFolder folder("claim");
  folder.Put("v.mp4.part.pieces", EarlierNote(2));
  folder.Put("v.mp4.part", std::string(32, 'a'));
  const std::size_t limit = StreamRecordLimit({"60000-0123456789abcdef", "1-0123456789abcdef"}, 100);
  StreamClaim first = ClaimStreamFiles(folder.In("v.mp4"), 2, limit, disk, nullptr);
  ASSERT_EQ(first.files.size(), 2u);
  EXPECT_EQ(first.target, folder.In("v.mp4"));
  EXPECT_EQ(first.made, (std::vector<bool>{false, true}));
  // The first claim still holds its part files open, so this claim finds them held, moves to a
  // fresh name, and takes up no record.
  StreamClaim second = ClaimStreamFiles(folder.In("v.mp4"), 2, limit, disk, nullptr);
  ASSERT_EQ(second.files.size(), 2u);
  EXPECT_EQ(second.target, folder.In("v (2).mp4"));
  EXPECT_FALSE(second.record.has_value());
  for (int file : first.files) disk.Close(file);
  for (int file : second.files) disk.Close(file);
  // The second claim must not remove anything of the first's, including the second-track part file
  // the first made.
  EXPECT_TRUE(disk.Exists(folder.In("v.mp4.track2.part"))) << "the first queue's file";
  EXPECT_EQ(ReadWholeFile(folder.In("v.mp4.part")), Bytes(32, 'a'));
}

TEST(StreamClaim, ANameTakenByAnotherItemIsPassedOver) {
  QueueDisk& disk = SystemQueueDisk();
  TestFolder folder("claim");
  const Path target = folder.In("v.mp4");
  StreamClaim claim =
      ClaimStreamFiles(target, 1, 1000, disk, [&target](const Path& path) { return path == target; });
  ASSERT_EQ(claim.files.size(), 1u);
  EXPECT_EQ(claim.target, folder.In("v (2).mp4"));
  disk.Close(claim.files[0]);
  // No part file is left under the skipped name.
  EXPECT_FALSE(disk.Exists(folder.In("v.mp4.part")));
}

// The real disk, whose notes cannot be read.
class UnreadableNotesDisk : public QueueDisk {
 public:
  int OpenPart(const Path& path, bool create) override { return real_.OpenPart(path, create); }
  std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) override {
    return real_.WriteAt(file, data, size, offset);
  }
  int Resize(int file, std::int64_t size) override { return real_.Resize(file, size); }
  void Close(int file) override { real_.Close(file); }
  std::int64_t Size(const Path& path) override { return real_.Size(path); }
  int RenameNoReplace(const Path& from, const Path& to) override { return real_.RenameNoReplace(from, to); }
  int WriteSmall(const Path& path, const std::string& content) override { return real_.WriteSmall(path, content); }
  int OverwriteSmall(const Path& path, const std::string& content) override {
    return real_.OverwriteSmall(path, content);
  }
  std::string ReadSmall(const Path&) override { return std::string(); }
  // A missing note still reads as missing, so names without notes behave as on the real disk. An
  // existing note fails with EIO, which the test below expects to end the claim rather than count
  // as a taken name.
  int ReadWhole(const Path& path, std::size_t limit, std::string& content) override {
    const int read = real_.ReadWhole(path, limit, content);
    return read == -ENOENT ? read : -EIO;
  }
  void Remove(const Path& path) override { real_.Remove(path); }
  bool Exists(const Path& path) override { return real_.Exists(path); }
  bool WriteNote(const Path& path, const std::string& note) override { return real_.WriteNote(path, note); }
  std::string ReadNote(const Path& path) override { return real_.ReadNote(path); }

 private:
  // Every call other than ReadWhole and ReadSmall is passed to the system disk.
  QueueDisk& real_ = SystemQueueDisk();
};

TEST(StreamClaim, ANoteThatCannotBeReadLeavesEveryFileAsItIs) {
  UnreadableNotesDisk disk;
  TestFolder folder("claim");
  folder.Put("v.mp4.part.pieces", EarlierNote(2));
  folder.Put("v.mp4.part", std::string(32, 'a'));
  // The large limit keeps note size out of play, so only the read error decides.
  const StreamClaim claim = ClaimStreamFiles(folder.In("v.mp4"), 2, 100000, disk, nullptr);
  EXPECT_TRUE(claim.files.empty());
  EXPECT_EQ(claim.error, EIO);
  // Giving up leaves the earlier queue's note and part file as they were, and makes no
  // second-track part and no part file under another name.
  const Bytes note = ReadWholeFile(folder.In("v.mp4.part.pieces"));
  EXPECT_EQ(std::string(note.begin(), note.end()), EarlierNote(2));
  EXPECT_EQ(ReadWholeFile(folder.In("v.mp4.part")), Bytes(32, 'a'));
  EXPECT_FALSE(disk.Exists(folder.In("v.mp4.track2.part")));
  EXPECT_FALSE(disk.Exists(folder.In("v (2).mp4.part")));
}

}  // namespace
