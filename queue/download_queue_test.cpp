/*
 * These tests run the download queue end to end against local test servers. Each test builds
 * DownloadQueue items from an address, header text and target path, calls Run, then checks the
 * returned QueueProgress and the files on disk. The main table covers server behaviours: retries,
 * dropped connections, honoured or ignored Range, demanded headers and empty bodies. Other tests
 * cover one failing item among others, a stalled answer, pause and resume, cancellation, name
 * clashes and extensions taken from the content type. Tests that pause or cancel run Run on a
 * thread and poll Progress through WaitFor before acting.
 */
#include "queue/download_queue.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "queue/range_record.h"
#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

// A port of 127.0.0.1 on which nothing listens.
int ClosedPort() {
  // Binds port zero so the system picks a free loopback port, reads that port back with
  // getsockname, then closes the socket. The caller then expects a connection to it to be refused.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(listener);
  // getsockname returns the port in network byte order, so ntohs converts it.
  return ntohs(address.sin_port);
}

TEST(DownloadQueue, FetchesEveryItemInTheWayItsServerAllows) {
  struct Row {
    const char* name;
    ServedFile file;
    Text headers;
    ItemState state;
    std::string error;
    std::function<void(FileServer&, const ItemProgress&)> check;
  };
  // The quotes, spaces, dollar sign and backticks make the server's check show these values arrive
  // byte for byte.
  const std::string referer = "http://site.example/page?a='b' \"c\"";
  const std::string agent = "Mozilla/5.0 (X11) $x `y`";
  // The server demands both values. The "missing" row sends only Referer and must get 403.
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
         file.dropByClosing = true;  // every byte sent arrives
         return file;
       }(),
       "", ItemState::kDone, "",
       [](FileServer& server, const ItemProgress& item) {
         // Because the server honours Range, the drop counts as a retry rather than a restart.
         EXPECT_EQ(item.restarts, 0);
         EXPECT_EQ(item.retries, 1);
         // The first request is the one dropped (ranges are split only once
         // an answer came); the retry asks from where its data stopped.
         const std::vector<TestHttpServer::Request> requests = server.server().requests();
         ASSERT_GE(requests.size(), 2u);
         EXPECT_EQ(RequestHeader(requests[0], "Range"), "bytes=0-");
         const bool resumedThere = std::any_of(requests.begin() + 1, requests.end(), [](const auto& request) {
           // rfind with position zero is a prefix test: the resumed Range must start at byte
           // 150000, with any end.
           return RequestHeader(request, "Range").rfind("bytes=150000-", 0) == 0;
         });
         EXPECT_TRUE(resumedThere);
       }},
      {"Range ignored: a clean restart", [] {
         ServedFile file{DistinctBytes(400000)};
         // The server ignores Range, so after the drop the queue must start over. That gives one
         // restart, and the item still holds a single range.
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
       [](FileServer& server, const ItemProgress& item) {
         // 3 MiB served at 4 MiB/s must be split into at least four ranges. Each range is one
         // request, and every request is a Range request.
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
    // Each row gets its own server and directory, so request counts and files belong to that row
    // alone.
    DownloadQueue queue({{address, row.headers, directory + "out.mp4"}}, QuickQueueOptions());
    const QueueProgress progress = queue.Run();
    ASSERT_EQ(progress.items.size(), 1u);
    const ItemProgress& item = progress.items[0];
    EXPECT_EQ(item.state, row.state) << FailureText(item.failure);
    EXPECT_EQ(FailureText(item.failure), row.error);
    // finished must be set whether the item succeeded or failed.
    EXPECT_TRUE(progress.finished);
    if (row.state == ItemState::kDone) {
      EXPECT_EQ(item.path, directory + "out.mp4");
      EXPECT_TRUE(Content(item.path) == server.Content("/f"));
      // A finished item leaves neither .part nor .part.ranges. Its byte figures equal the body
      // size, which is zero for the empty file.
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
    // Bodies grow from 50000 to 250000 bytes. Item 3 answers 404 and must not hold up the others.
    ServedFile file{DistinctBytes(static_cast<std::size_t>(50000 * i))};
    if (i == 3) file.status = 404;
    items.push_back({server.Add("/" + std::to_string(i), file), "", directory + std::to_string(i) + ".mp4"});
  }
  // The sixth item points at a port with no listener and must fail as "connection refused".
  items.push_back({"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "", directory + "refused.mp4"});
  QueueOptions options = QuickQueueOptions();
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
  // AllDone is false because two of the six items failed.
  EXPECT_FALSE(AllDone(progress));
}

TEST(DownloadQueue, AStalledServerTimesOut) {
  TestHttpServer server([](const TestHttpServer::Request&) {
    TestHttpServer::Reply reply;
    // The answer promises 100 bytes, sends three, then holds the connection open without sending
    // more.
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
    reply.end = TestHttpServer::Reply::End::kHold;
    return reply;
  });
  QueueOptions options = QuickQueueOptions();
  // After one second without data the item fails as "timed out"; with one try it is not retried.
  options.stallSeconds = 1;
  options.tries = 1;
  const Path directory = FreshDirectory("queue");
  DownloadQueue queue({{server.base() + "/slow", "", directory + "slow.mp4"}}, options);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kFailed);
  EXPECT_EQ(FailureText(progress.items[0].failure), "timed out");
  // The three bytes that did arrive stay in the part file after the failure.
  EXPECT_EQ(Content(directory + "slow.mp4.part"), "abc");
}

TEST(DownloadQueue, PausesResumesAndReportsProgress) {
  FileServer server;
  ServedFile served{DistinctBytes(512 << 10)};
  // 512 KiB at 256 KiB/s takes about two seconds, leaving time to pause part way.
  served.bytesPerSecond = 256 << 10;
  const std::string address = server.Add("/f", served);
  const Path directory = FreshDirectory("queue");
  QueueOptions options = QuickQueueOptions();
  options.connections = 1;
  DownloadQueue queue({{address, "", directory + "f.mp4"}}, options);
  QueueProgress result;
  std::thread running([&] { result = queue.Run(); });
  ASSERT_TRUE(WaitFor([&] { return queue.Progress().total.bytes > 0; }));
  queue.Pause();
  // Waits until the queue reports paused and its first range is no longer active, so the transfer
  // has really stopped before figures are read.
  ASSERT_TRUE(WaitFor([&] {
    const QueueProgress progress = queue.Progress();
    return progress.paused && !progress.items[0].ranges.empty() && !progress.items[0].ranges[0].active;
  }));
  const QueueProgress paused = queue.Progress();
  // A paused item stays kRunning, and its size of 524288 bytes is already known.
  EXPECT_EQ(paused.items[0].state, ItemState::kRunning);
  EXPECT_EQ(paused.total.total, 512 << 10);
  EXPECT_EQ(paused.items[0].figures.total, 512 << 10);
  EXPECT_LT(paused.total.bytes, 512 << 10);
  queue.Resume();
  running.join();
  EXPECT_EQ(result.items[0].state, ItemState::kDone) << FailureText(result.items[0].failure);
  EXPECT_TRUE(Content(directory + "f.mp4") == server.Content("/f"));
  // At least two Range requests are expected: the one before the pause and the one that resumed.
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
  // Both items fetch the same address. Cancellation is awaited only on the first, and both must
  // end kCancelled.
  DownloadQueue queue({{address, "", directory + "f.mp4"}, {address, "", directory + "g.mp4"}}, QuickQueueOptions());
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
  // ParseRangeRecord gets the note text together with the part file's actual size.
  const std::optional<RangeRecord> record = ParseRangeRecord(
      Content(directory + "f.mp4.part.ranges"), static_cast<std::int64_t>(Content(directory + "f.mp4.part").size()));
  ASSERT_TRUE(record);
  std::int64_t noted = 0;
  // The bytes noted as got across all ranges must equal the bytes progress reported, so the note
  // matches what reached disk.
  for (const NotedRange& range : record->ranges) noted += range.got;
  EXPECT_EQ(noted, result.items[0].figures.bytes);
}

TEST(DownloadQueue, NeverReplacesAFile) {
  FileServer server;
  const std::string address = server.Add("/f", {DistinctBytes(1000)});
  const Path directory = FreshDirectory("queue");
  // An existing file holding "old" must survive two items that both want its name.
  ASSERT_TRUE(WriteWholeFile(directory + "same.mp4", Bytes{'o', 'l', 'd'}));
  DownloadQueue queue({{address, "", directory + "same.mp4"}, {address, "", directory + "same.mp4"}},
                      QuickQueueOptions());
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(Content(directory + "same.mp4"), "old");
  std::vector<Path> paths = {progress.items[0].path, progress.items[1].path};
  // The two items may take the free names in either order, so the paths are sorted before
  // comparing with "(2)" and "(3)".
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
  // With extensionFromType, the video/x-flv answer turns ".mp4" into ".flv" and the rest of the
  // name stays as given.
  item.extensionFromType = true;
  DownloadQueue queue({item}, QuickQueueOptions());
  EXPECT_EQ(queue.Run().items[0].path, directory + "v - 01.flv");
}

}  // namespace
