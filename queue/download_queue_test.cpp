#include "queue/download_queue.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include "queue/range_record.h"
#include "queue/test_file_server.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

// Options that retry at once, for tests.
QueueOptions QuickOptions() {
  QueueOptions options;
  options.firstRetryDelayMs = 10;
  options.longestRetryDelayMs = 50;
  options.smallestRange = 64 << 10;
  return options;
}

// A port of 127.0.0.1 on which nothing listens.
int ClosedPort() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(listener);
  return ntohs(address.sin_port);
}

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
  void Remove(const Path& path) override { real_.Remove(path); }
  bool Exists(const Path& path) override { return real_.Exists(path); }
  bool WriteNote(const Path& path, const std::string& note) override { return real_.WriteNote(path, note); }
  std::string ReadNote(const Path& path) override { return real_.ReadNote(path); }

 private:
  QueueDisk& real_ = SystemQueueDisk();
};

TEST(DownloadQueue, FetchesEveryItemInTheWayItsServerAllows) {
  struct Row {
    const char* name;
    ServedFile file;
    Text headers;
    ItemState state;
    std::string error;
    std::function<void(const FileServer&, const ItemProgress&)> check;
  };
  const std::string referer = "http://site.example/page?a='b' \"c\"";
  const std::string agent = "Mozilla/5.0 (X11) $x `y`";
  const auto withHeaders = [&] {
    ServedFile file;
    file.body = DistinctBytes(200000);
    file.referer = referer;
    file.userAgent = agent;
    return file;
  };
  const std::vector<Row> rows = {
      {"plain", {DistinctBytes(300000)}, "", ItemState::kDone, "", nullptr},
      {"empty file", {}, "", ItemState::kDone, "", nullptr},
      {"demanded headers sent", withHeaders(), "Referer: " + referer + "\r\nUser-Agent: " + agent + "\r\n",
       ItemState::kDone, "", nullptr},
      {"demanded headers missing", withHeaders(), "Referer: " + referer + "\r\n", ItemState::kFailed, "HTTP 403",
       nullptr},
      {"503 twice, then the file", [] {
         ServedFile file{DistinctBytes(100000)};
         file.failures = 2;
         return file;
       }(),
       "", ItemState::kDone, "",
       [](const FileServer&, const ItemProgress& item) { EXPECT_EQ(item.retries, 2); }},
      {"500 every time", [] {
         ServedFile file{DistinctBytes(1000)};
         file.failures = 100;
         file.failureStatus = 500;
         return file;
       }(),
       "", ItemState::kFailed, "HTTP 500",
       [](const FileServer& server, const ItemProgress&) { EXPECT_EQ(server.RequestCount("/f"), 5); }},
      {"404", [] {
         ServedFile file;
         file.status = 404;
         return file;
       }(),
       "", ItemState::kFailed, "HTTP 404",
       [](const FileServer& server, const ItemProgress&) { EXPECT_EQ(server.RequestCount("/f"), 1); }},
      {"dropped half way, resumed with Range", [] {
         ServedFile file{DistinctBytes(400000)};
         file.drops = 1;
         file.dropAfter = 150000;
         return file;
       }(),
       "", ItemState::kDone, "",
       [](const FileServer& server, const ItemProgress& item) {
         // Which request the server drops (a probe or the transfer) depends on
         // their order; either way the rest is asked for with a Range.
         EXPECT_EQ(item.restarts, 0);
         EXPECT_GE(server.RequestCount("/f"), 2);
         EXPECT_GE(server.RangeRequestCount("/f"), 1);
       }},
      {"Range ignored: a clean restart", [] {
         ServedFile file{DistinctBytes(400000)};
         file.honourRange = false;
         file.drops = 1;
         file.dropAfter = 150000;
         return file;
       }(),
       "", ItemState::kDone, "",
       [](const FileServer&, const ItemProgress& item) {
         EXPECT_EQ(item.restarts, 1);
         ASSERT_EQ(item.ranges.size(), 1u);
       }},
      {"large file in ranges at once", [] {
         ServedFile file{DistinctBytes(3 << 20)};
         file.bytesPerSecond = 4 << 20;
         return file;
       }(),
       "", ItemState::kDone, "",
       [](const FileServer& server, const ItemProgress& item) {
         EXPECT_GE(item.ranges.size(), 4u);
         EXPECT_EQ(server.RequestCount("/f"), static_cast<int>(item.ranges.size()));
         EXPECT_EQ(server.RangeRequestCount("/f"), server.RequestCount("/f"));
       }},
      {"large file, Range ignored: one connection", [] {
         ServedFile file{DistinctBytes(3 << 20)};
         file.honourRange = false;
         return file;
       }(),
       "", ItemState::kDone, "",
       [](const FileServer& server, const ItemProgress& item) {
         EXPECT_EQ(item.ranges.size(), 1u);
         EXPECT_EQ(server.RequestCount("/f"), 1);
       }},
      {"no Content-Length, no Range", [] {
         ServedFile file{DistinctBytes(5000)};
         file.honourRange = false;
         return file;
       }(),
       "", ItemState::kDone, "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileServer server;
    const std::string address = server.Add("/f", row.file);
    const Path directory = FreshDirectory("queue");
    DownloadQueue queue({{address, row.headers, directory + "out.mp4"}}, QuickOptions());
    const QueueProgress progress = queue.Run();
    ASSERT_EQ(progress.items.size(), 1u);
    const ItemProgress& item = progress.items[0];
    EXPECT_EQ(item.state, row.state) << FailureText(item.failure);
    EXPECT_EQ(FailureText(item.failure), row.error);
    EXPECT_TRUE(progress.finished);
    if (row.state == ItemState::kDone) {
      EXPECT_EQ(item.path, directory + "out.mp4");
      EXPECT_TRUE(Content(item.path) == server.Content("/f"));
      EXPECT_FALSE(FileExists(item.path + ".part"));
      EXPECT_FALSE(FileExists(item.path + ".part.ranges"));
      EXPECT_EQ(item.figures.bytes, static_cast<std::int64_t>(server.Content("/f").size()));
      EXPECT_EQ(item.figures.total, item.figures.bytes);
    } else {
      EXPECT_FALSE(FileExists(directory + "out.mp4"));
      EXPECT_FALSE(FileExists(directory + "out.mp4.part"));
    }
    if (row.check) row.check(server, item);
  }
}

TEST(DownloadQueue, AFailedItemIsNamedAndTheOthersComplete) {
  FileServer server;
  std::vector<DownloadItem> items;
  const Path directory = FreshDirectory("queue");
  for (int i = 1; i <= 5; ++i) {
    ServedFile file{DistinctBytes(static_cast<std::size_t>(50000 * i))};
    if (i == 3) file.status = 404;
    items.push_back({server.Add("/" + std::to_string(i), file), "", directory + std::to_string(i) + ".mp4"});
  }
  items.push_back({"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "", directory + "refused.mp4"});
  QueueOptions options = QuickOptions();
  options.connections = 2;
  DownloadQueue queue(items, options);
  const QueueProgress progress = queue.Run();
  ASSERT_EQ(progress.items.size(), 6u);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const ItemProgress& item = progress.items[static_cast<std::size_t>(i - 1)];
    if (i == 3) {
      EXPECT_EQ(item.state, ItemState::kFailed);
      EXPECT_EQ(FailureText(item.failure), "HTTP 404");
    } else {
      EXPECT_EQ(item.state, ItemState::kDone);
      EXPECT_TRUE(Content(item.path) == server.Content("/" + std::to_string(i)));
    }
  }
  EXPECT_EQ(progress.items[5].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(progress.items[5].failure), "connection refused");
  EXPECT_FALSE(AllDone(progress));
}

TEST(DownloadQueue, AStalledServerTimesOut) {
  TestHttpServer server([](const TestHttpServer::Request&) {
    TestHttpServer::Reply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
    reply.end = TestHttpServer::Reply::End::kHold;
    return reply;
  });
  QueueOptions options = QuickOptions();
  options.stallSeconds = 1;
  options.tries = 1;
  const Path directory = FreshDirectory("queue");
  DownloadQueue queue({{server.base() + "/slow", "", directory + "slow.mp4"}}, options);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(progress.items[0].failure), "timed out");
  EXPECT_EQ(Content(directory + "slow.mp4.part"), "abc");
}

// A real file system that fills up: a 1 MiB tmpfs, mounted in a mount
// namespace of this test process alone (as root; skipped where that is not
// allowed).
TEST(DownloadQueue, ARealFullDiskIsNamedAndWhatArrivedIsKept) {
  const Path directory = FreshDirectory("queue");
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root and a mount namespace";
  }
  FileServer server;
  const ServedFile served{DistinctBytes(3 << 20)};
  const std::string address = server.Add("/big", served);
  const Path target = directory + "big.mp4";
  DownloadQueue queue({{address, "", target}}, QuickOptions());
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
  DownloadQueue again({{second.Add("/big", served), "", target}}, QuickOptions());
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
  const Path directory = FreshDirectory("queue");
  const Path target = directory + "big.mp4";
  std::int64_t arrived = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> kept;  // first and last byte of what arrived
  {
    FaultyQueueDisk disk;
    disk.writeFailsAfter = 700000;
    DownloadQueue queue({{address, "", target}}, QuickOptions(), disk);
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
  DownloadQueue again({{second.Add("/big", served), "", target}}, QuickOptions());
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
    const Path directory = FreshDirectory("queue");
    const Path target = directory + "f.mp4";
    ASSERT_EQ(SystemQueueDisk().WriteSmall(target + ".part", part), 0);
    ASSERT_EQ(SystemQueueDisk().WriteSmall(target + ".part.ranges", row.record(address)), 0);
    QueueOptions options = QuickOptions();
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
  DownloadQueue queue({{address, "", FreshDirectory("queue") + "f.mp4"}}, QuickOptions(), disk);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(FailureText(progress.items[0].failure), "cannot write the file: Input/output error");
}

TEST(DownloadQueue, PausesResumesAndReportsProgress) {
  FileServer server;
  ServedFile served{DistinctBytes(512 << 10)};
  served.bytesPerSecond = 256 << 10;
  const std::string address = server.Add("/f", served);
  const Path directory = FreshDirectory("queue");
  QueueOptions options = QuickOptions();
  options.connections = 1;
  DownloadQueue queue({{address, "", directory + "f.mp4"}}, options);
  QueueProgress result;
  std::thread running([&] { result = queue.Run(); });
  ASSERT_TRUE(WaitFor([&] { return queue.Progress().total.bytes > 0; }));
  queue.Pause();
  ASSERT_TRUE(WaitFor([&] {
    const QueueProgress progress = queue.Progress();
    return progress.paused && !progress.items[0].ranges.empty() && !progress.items[0].ranges[0].active;
  }));
  const QueueProgress paused = queue.Progress();
  EXPECT_EQ(paused.items[0].state, ItemState::kRunning);
  EXPECT_EQ(paused.total.total, 512 << 10);
  EXPECT_EQ(paused.items[0].figures.total, 512 << 10);
  EXPECT_LT(paused.total.bytes, 512 << 10);
  queue.Resume();
  running.join();
  EXPECT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  EXPECT_TRUE(Content(directory + "f.mp4") == server.Content("/f"));
  EXPECT_GE(server.RangeRequestCount("/f"), 2);
  EXPECT_EQ(result.total.bytes, 512 << 10);
  EXPECT_EQ(result.total.secondsLeft, 0);
}

TEST(DownloadQueue, CancelKeepsWhatArrived) {
  FileServer server;
  ServedFile served{DistinctBytes(1 << 20)};
  served.bytesPerSecond = 256 << 10;
  const std::string address = server.Add("/f", served);
  const Path directory = FreshDirectory("queue");
  DownloadQueue queue({{address, "", directory + "f.mp4"}, {address, "", directory + "g.mp4"}}, QuickOptions());
  QueueProgress result;
  std::thread running([&] { result = queue.Run(); });
  ASSERT_TRUE(WaitFor([&] {
    const QueueProgress progress = queue.Progress();
    return !progress.items.empty() && progress.items[0].figures.bytes > 0;
  }));
  queue.Cancel();
  running.join();
  for (const ItemProgress& item : result.items) EXPECT_EQ(item.state, ItemState::kCancelled);
  EXPECT_FALSE(FileExists(directory + "f.mp4"));
  EXPECT_TRUE(FileExists(directory + "f.mp4.part"));
  const std::optional<RangeRecord> record = ParseRangeRecord(
      Content(directory + "f.mp4.part.ranges"), static_cast<std::int64_t>(Content(directory + "f.mp4.part").size()));
  ASSERT_TRUE(record);
  std::int64_t noted = 0;
  for (const NotedRange& range : record->ranges) noted += range.got;
  EXPECT_EQ(noted, result.items[0].figures.bytes);
}

TEST(DownloadQueue, NeverReplacesAFile) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(1000)});
  const Path directory = FreshDirectory("queue");
  ASSERT_TRUE(WriteWholeFile(directory + "same.mp4", Bytes{'o', 'l', 'd'}));
  DownloadQueue queue({{address, "", directory + "same.mp4"}, {address, "", directory + "same.mp4"}},
                      QuickOptions());
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(Content(directory + "same.mp4"), "old");
  std::vector<Path> paths = {progress.items[0].path, progress.items[1].path};
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<Path>{directory + "same (2).mp4", directory + "same (3).mp4"}));
  for (const Path& path : paths) EXPECT_TRUE(Content(path) == server.Content("/f"));
}

TEST(DownloadQueue, TakesTheExtensionTheAnswerNames) {
  FileServer server;
  ServedFile served{DistinctBytes(1000)};
  served.contentType = "video/x-flv";
  const std::string address = server.Add("/get", served);
  const Path directory = FreshDirectory("queue");
  DownloadItem item{address, "", directory + "v - 01.mp4"};
  item.extensionFromType = true;
  DownloadQueue queue({item}, QuickOptions());
  EXPECT_EQ(queue.Run().items[0].path, directory + "v - 01.flv");
}

}  // namespace
