// The download queue and the disk: a full disk, other write errors, and
// taking up what an earlier queue noted.
#include "queue/download_queue.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "queue/range_record.h"
#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"
#include "queue/transfer_failure.h"
#include "testing/test_folder.h"

namespace {

// The real disk, with writes failing once `writeFailsAfter` bytes were written.
class FaultyQueueDisk : public QueueDisk {
 public:
  std::int64_t writeFailsAfter = -1;
  int writeError = ENOSPC;
  std::int64_t written = 0;

  int OpenPart(const Path& path, bool create) override { return real_.OpenPart(path, create); }
  std::int64_t WriteAt(int file, const void* data, std::size_t size, std::int64_t offset) override {
    if (writeFailsAfter >= 0 && written + static_cast<std::int64_t>(size) > writeFailsAfter) {
      const std::size_t fits = static_cast<std::size_t>(writeFailsAfter - written);
      if (fits > 0) written += real_.WriteAt(file, data, fits, offset);
      return -writeError;
    }
    const std::int64_t wrote = real_.WriteAt(file, data, size, offset);
    if (wrote > 0) written += wrote;
    return wrote;
  }
  int Resize(int file, std::int64_t size) override { return real_.Resize(file, size); }
  void Close(int file) override { real_.Close(file); }
  std::int64_t Size(const Path& path) override { return real_.Size(path); }
  int RenameNoReplace(const Path& from, const Path& to) override { return real_.RenameNoReplace(from, to); }
  int WriteSmall(const Path& path, const std::string& content) override { return real_.WriteSmall(path, content); }
  int OverwriteSmall(const Path& path, const std::string& content) override {
    return real_.OverwriteSmall(path, content);
  }
  std::string ReadSmall(const Path& path) override { return real_.ReadSmall(path); }
  int ReadWhole(const Path& path, std::size_t limit, std::string& content) override {
    return real_.ReadWhole(path, limit, content);
  }
  void Remove(const Path& path) override { real_.Remove(path); }
  bool Exists(const Path& path) override { return real_.Exists(path); }
  bool WriteNote(const Path& path, const std::string& note) override { return real_.WriteNote(path, note); }
  std::string ReadNote(const Path& path) override { return real_.ReadNote(path); }

 private:
  QueueDisk& real_ = SystemQueueDisk();
};

// A real file system that fills up: a 1 MiB tmpfs, mounted in a mount
// namespace of this test process alone (as root; skipped where that is not
// allowed).
TEST(DownloadQueue, ARealFullDiskIsNamedAndWhatArrivedIsKept) {
  const Path directory = FreshDirectory("queue-disk");
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root and a mount namespace";
  }
  FileServer server;
  const ServedFile served{DistinctBytes(3 << 20)};
  const std::string address = server.Add("/big", served);
  const Path target = directory + "big.mp4";
  DownloadQueue queue({{address, "", target}}, QuickQueueOptions());
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(progress.items[0].failure), "disk full");
  EXPECT_TRUE(progress.items[0].resumable);
  EXPECT_FALSE(FileExists(target));
  EXPECT_TRUE(FileExists(target + ".part"));
  EXPECT_GT(progress.items[0].figures.bytes, 0);
  // The note survived the full disk and says what arrived.
  const std::optional<RangeRecord> record =
      ParseRangeRecord(Content(target + ".part.ranges"), static_cast<std::int64_t>(Content(target + ".part").size()));
  ASSERT_TRUE(record);
  std::vector<std::pair<std::int64_t, std::int64_t>> kept;
  std::int64_t noted = 0;
  for (const NotedRange& range : record->ranges) {
    if (range.got > 0) kept.push_back({range.start, range.start + range.got - 1});
    noted += range.got;
  }
  EXPECT_EQ(noted, progress.items[0].figures.bytes);
  // Room made, the same download completes from what was kept, asking for
  // none of it again.
  ASSERT_EQ(::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT, "size=8m"), 0);
  FileServer second;
  DownloadQueue again({{second.Add("/big", served), "", target}}, QuickQueueOptions());
  EXPECT_EQ(again.Run().items[0].state, ItemState::kDone);
  EXPECT_TRUE(Content(target) == server.Content("/big"));
  for (const TestHttpServer::Request& request : second.server().requests()) {
    long long first = 0, last = (3 << 20) - 1;
    const std::string range = RequestHeader(request, "Range");
    ASSERT_GE(std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last), 1) << range;
    for (const auto& [keptFirst, keptLast] : kept) {
      EXPECT_TRUE(last < keptFirst || first > keptLast) << range << " kept " << keptFirst << "-" << keptLast;
    }
  }
  ::umount2(directory.c_str(), MNT_DETACH);
}

TEST(DownloadQueue, DiskFullKeepsWhatArrivedForALaterQueue) {
  FileServer server;
  ServedFile served{DistinctBytes(2 << 20)};
  const std::string address = server.Add("/big", served);
  const Path directory = FreshDirectory("queue-disk");
  const Path target = directory + "big.mp4";
  std::int64_t arrived = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> kept;  // first and last byte of what arrived
  {
    FaultyQueueDisk disk;
    disk.writeFailsAfter = 700000;
    DownloadQueue queue({{address, "", target}}, QuickQueueOptions(), disk);
    const QueueProgress progress = queue.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
    EXPECT_EQ(FailureText(progress.items[0].failure), "disk full");
    EXPECT_FALSE(FileExists(target));
    EXPECT_TRUE(FileExists(target + ".part"));
    EXPECT_TRUE(FileExists(target + ".part.ranges"));
    arrived = progress.items[0].figures.bytes;
    const std::optional<RangeRecord> record =
        ParseRangeRecord(Content(target + ".part.ranges"), static_cast<std::int64_t>(Content(target + ".part").size()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->total, 2 << 20);
    EXPECT_EQ(record->address, address);
    std::int64_t noted = 0;
    for (const NotedRange& range : record->ranges) {
      if (range.got > 0) kept.push_back({range.start, range.start + range.got - 1});
      noted += range.got;
    }
    EXPECT_EQ(noted, arrived);
    EXPECT_GT(arrived, 0);
    EXPECT_LE(arrived, 700000);
  }
  // A second server with the same file sees only what the second queue asks.
  FileServer second;
  DownloadQueue again({{second.Add("/big", served), "", target}}, QuickQueueOptions());
  const QueueProgress progress = again.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  EXPECT_TRUE(Content(target) == server.Content("/big"));
  // No byte that had arrived was asked for again.
  const std::vector<TestHttpServer::Request> requests = second.server().requests();
  EXPECT_FALSE(requests.empty());
  for (const TestHttpServer::Request& request : requests) {
    long long first = 0, last = (2 << 20) - 1;
    const std::string range = RequestHeader(request, "Range");
    ASSERT_GE(std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last), 1) << range;
    for (const auto& [keptFirst, keptLast] : kept) {
      EXPECT_TRUE(last < keptFirst || first > keptLast) << range << " kept " << keptFirst << "-" << keptLast;
    }
  }
}

TEST(DownloadQueue, TakesUpWhatAnEarlierQueueNoted) {
  const std::string content = DistinctBytes(300000);
  std::string part = content;
  std::fill(part.begin() + 50000, part.begin() + 200000, 'x');  // what had not arrived
  struct Row {
    const char* name;
    std::function<std::string(const std::string& address)> record;
    std::vector<std::string> ranges;  // asked for, in any order
    const char* completed;            // the name the complete file took
  };
  const std::vector<Row> rows = {
      {"three ranges",
       [](const std::string& address) {
         return RangeRecordText(
             RangeRecord{address, 300000, "", "", {{0, 99999, 50000}, {100000, 199999, 0}, {200000, 299999, 100000}}});
       },
       {"bytes=100000-199999", "bytes=50000-99999"}, "f.mp4"},
      // A note that cannot be trusted leaves its part file alone: the file
      // comes whole under another name.
      {"a broken record",
       [](const std::string& address) {
         return RangeRecordText(RangeRecord{address, 300000, "", "", {{0, 99999, 999999}}});
       },
       {"bytes=0-"}, "f (2).mp4"},
      {"another program's record", [](const std::string&) { return std::string("something else\n"); }, {"bytes=0-"},
       "f (2).mp4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileServer server;
    const std::string address = server.Add("/f", {content});
    const Path directory = FreshDirectory("queue-disk");
    const Path target = directory + "f.mp4";
    ASSERT_EQ(SystemQueueDisk().WriteSmall(target + ".part", part), 0);
    ASSERT_EQ(SystemQueueDisk().WriteSmall(target + ".part.ranges", row.record(address)), 0);
    QueueOptions options = QuickQueueOptions();
    options.smallestRange = 1 << 20;  // no splitting
    DownloadQueue queue({{address, "", target}}, options);
    const QueueProgress progress = queue.Run();
    EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    EXPECT_EQ(progress.items[0].path, directory + row.completed);
    EXPECT_TRUE(Content(directory + row.completed) == content);
    std::vector<std::string> asked;
    for (const TestHttpServer::Request& request : server.server().requests()) {
      asked.push_back(RequestHeader(request, "Range"));
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, row.ranges);
  }
}

TEST(DownloadQueue, OtherErrnosAreNamedToo) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(1000)});
  FaultyQueueDisk disk;
  disk.writeFailsAfter = 0;
  disk.writeError = EIO;
  DownloadQueue queue({{address, "", FreshDirectory("queue-disk") + "f.mp4"}}, QuickQueueOptions(), disk);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(FailureText(progress.items[0].failure), "cannot write the file: Input/output error");
}

}  // namespace
