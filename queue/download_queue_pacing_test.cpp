// How the download queue paces itself: how many transfers it keeps at once,
// how long it waits before each retry, and the speed it reports.
#include "queue/download_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "queue/proxy_setting.h"
#include "queue/test_file_server.h"
#include "queue/transfer_failure.h"
#include "testing/scoped_environment.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {


TEST(DownloadQueuePacing, KeepsToItsConnectionAndRangeLimits) {
  const struct {
    const char* name;
    int items;
    int connections;
    int rangesPerItem;
  } rows[] = {
      {"two connections for six files", 6, 2, 3},
      {"three ranges of one file", 1, 8, 3},
      {"one range each", 3, 8, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every answer stops half way and holds its connection: no transfer ends,
    // so what runs at once only grows until the queue's limits stop it.
    FileServer server;
    ServedFile served{DistinctBytes(4 << 20)};
    served.holdAfter = 64 << 10;
    std::vector<DownloadItem> items;
    const Path directory = FreshDirectory("pacing");
    for (int i = 0; i < row.items; ++i) {
      items.push_back({server.Add("/" + std::to_string(i), served), "", directory + std::to_string(i) + ".bin"});
    }
    QueueOptions options;
    options.connections = row.connections;
    options.rangesPerItem = row.rangesPerItem;
    options.smallestRange = 64 << 10;
    options.stallSeconds = 3600;
    DownloadQueue queue(items, options);
    std::thread running([&queue] { queue.Run(); });
    const int allowed = std::min(row.connections, row.items * row.rangesPerItem);
    EXPECT_TRUE(WaitFor([&] { return server.server().MostAtOnce() >= allowed; }));
    // Given a moment to overstep them, if it would.
    EXPECT_TRUE(WaitFor([&] { return queue.Progress().total.bytes >= (allowed * (64 << 10)); }));
    queue.Cancel();
    running.join();
    EXPECT_EQ(server.server().MostAtOnce(), allowed);
    for (int i = 0; i < row.items; ++i) {
      EXPECT_LE(server.server().MostAtOnce("/" + std::to_string(i)), row.rangesPerItem);
    }
  }
}

TEST(DownloadQueuePacing, WaitsLongerBeforeEachRetry) {
  FileServer server;
  ServedFile served{DistinctBytes(1000)};
  served.failures = 3;
  const std::string address = server.Add("/f", served);
  QueueOptions options;
  options.firstRetryDelayMs = 150;
  options.longestRetryDelayMs = 300;
  DownloadQueue queue({{address, "", FreshDirectory("pacing") + "f.bin"}}, options);
  const QueueProgress progress = queue.Run();
  EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  const std::vector<TestHttpServer::Request> requests = server.server().requests();
  ASSERT_EQ(requests.size(), 4u);
  // Never sooner than the back-off: 150 ms, then doubled, then at the longest.
  const long long least[] = {150, 300, 300};
  for (std::size_t i = 1; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].arrived - requests[i - 1].arrived).count();
    EXPECT_GE(waited, least[i - 1]);
  }
}

TEST(DownloadQueuePacing, RetriesWaitNoLongerThanTheLongest) {
  FileServer server;
  ServedFile served{DistinctBytes(1000)};
  served.failures = 14;
  const std::string address = server.Add("/f", served);
  QueueOptions options;
  options.tries = 20;
  options.firstRetryDelayMs = 20;
  options.longestRetryDelayMs = 40;
  DownloadQueue queue({{address, "", FreshDirectory("pacing") + "f.bin"}}, options);
  QueueProgress progress;
  std::thread running([&] { progress = queue.Run(); });
  // Thirteen waits at the longest take about half a second; doubled each
  // time, the last ones alone would take minutes.
  const bool ended = WaitFor([&] { return queue.Progress().finished; }, std::chrono::seconds(60));
  EXPECT_TRUE(ended) << "the waits grew past the longest";
  if (!ended) queue.Cancel();
  running.join();
  if (!ended) return;
  EXPECT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  EXPECT_EQ(progress.items[0].retries, 14);
  const std::vector<TestHttpServer::Request> requests = server.server().requests();
  ASSERT_EQ(requests.size(), 15u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(requests[i].arrived - requests[i - 1].arrived).count();
    EXPECT_GE(waited, i == 1 ? 20 : 40);
  }
}

TEST(DownloadQueuePacing, ReportsTheSpeedWhileBytesArrive) {
  FileServer server;
  ServedFile served{DistinctBytes(1 << 20)};
  served.holdAfter = 512 << 10;  // then the file stands still
  served.bytesPerSecond = 256 << 10;
  const std::string address = server.Add("/f", served);
  QueueOptions options;
  options.rangesPerItem = 1;
  options.stallSeconds = 3600;
  DownloadQueue queue({{address, "", FreshDirectory("pacing") + "f.bin"}}, options);
  std::thread running([&queue] { queue.Run(); });
  EXPECT_TRUE(WaitFor([&queue] {
    const QueueProgress progress = queue.Progress();
    return progress.total.bytesPerSecond > 0 && !progress.items.empty() && progress.items[0].figures.bytesPerSecond > 0;
  }));
  const QueueProgress moving = queue.Progress();
  EXPECT_GT(moving.total.secondsLeft, 0);
  // Once nothing more arrives, the speed falls well below what it was.
  ASSERT_TRUE(WaitFor([&queue] { return queue.Progress().total.bytes >= (512 << 10); }));
  const double arriving = moving.total.bytesPerSecond;
  EXPECT_TRUE(WaitFor([&queue, arriving] { return queue.Progress().total.bytesPerSecond < arriving / 4; }));
  queue.Cancel();
  running.join();
}

TEST(DownloadQueuePacing, GoesThroughTheProxyItIsGiven) {
  FileServer server;
  TestHttpServer proxy(ForwardRequest);
  ASSERT_NE(proxy.port(), 0);
  const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.port());
  ProxySetting through = *ParseProxyAddress(proxyAddress);
  ProxySetting withLogin = *ParseProxyAddress("http://ann:s%3Acret@127.0.0.1:" + std::to_string(proxy.port()));
  ProxySetting none;
  none.mode = ProxyMode::kNone;
  struct Row {
    const char* name;
    ProxySetting setting;
    bool environment;       // http_proxy names the proxy
    bool throughProxy;
    const char* authorization;  // the Proxy-Authorization line the proxy must see; empty: none
  };
  const std::vector<Row> rows = {
      {"the system's, with no variable: direct", ProxySetting{}, false, false, ""},
      {"the system's: as http_proxy says", ProxySetting{}, true, true, ""},
      {"none: http_proxy is ignored", none, true, false, ""},
      {"an address", through, false, true, ""},
      {"an address with a login", withLogin, false, true, "Proxy-Authorization: Basic YW5uOnM6Y3JldA==\r\n"},
  };
  const ScopedEnvironment noProxy("no_proxy", nullptr);
  const ScopedEnvironment upperNoProxy("NO_PROXY", nullptr);
  const ScopedEnvironment allProxy("all_proxy", nullptr);
  int row = 0;
  for (const Row& each : rows) {
    SCOPED_TRACE(each.name);
    const ScopedEnvironment httpProxy("http_proxy", each.environment ? proxyAddress.c_str() : nullptr);
    const std::string path = "/f" + std::to_string(row++);
    const std::string address = server.Add(path, ServedFile{DistinctBytes(300 << 10)});
    const std::size_t before = proxy.requests().size();
    QueueOptions options;
    options.proxy = each.setting;
    options.rangesPerItem = 1;
    DownloadQueue queue({{address, "", FreshDirectory("proxy") + "f.bin"}}, options);
    const QueueProgress progress = queue.Run();
    ASSERT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
    EXPECT_TRUE(Content(progress.items[0].path) == server.Content(path));
    const std::vector<TestHttpServer::Request> seen = proxy.requests();
    EXPECT_EQ(seen.size() > before, each.throughProxy);
    if (seen.size() > before) {
      EXPECT_EQ(seen.back().target, address);
      const bool authorized = seen.back().raw.find("Proxy-Authorization:") != std::string::npos;
      EXPECT_EQ(authorized, *each.authorization != '\0');
      if (*each.authorization != '\0') {
        EXPECT_NE(seen.back().raw.find(each.authorization), std::string::npos);
      }
    }
  }
}

TEST(DownloadQueuePacing, HoldsToItsSpeedLimitUntilItIsLifted) {
  // At 4 KiB/s for the whole queue a MiB would take minutes: once bytes have
  // arrived over every connection the download is still far from done, and
  // lifting the limit lets it finish, whole.
  FileServer server;
  const std::string address = server.Add("/f", ServedFile{DistinctBytes(1 << 20)});
  QueueOptions options;
  options.bytesPerSecond = 4 << 10;
  options.smallestRange = 64 << 10;
  options.stallSeconds = 3600;
  DownloadQueue queue({{address, "", FreshDirectory("limit") + "f.bin"}}, options);
  QueueProgress progress;
  std::thread running([&] { progress = queue.Run(); });
  EXPECT_TRUE(WaitFor([&] { return queue.Progress().total.bytes > 0; }));
  EXPECT_TRUE(WaitFor([&] { return server.server().MostAtOnce() >= 2; }));
  const QueueProgress held = queue.Progress();
  EXPECT_LT(held.total.bytes, 1 << 19);
  EXPECT_EQ(held.items[0].state, ItemState::kRunning);
  queue.SetSpeedLimit(0);
  EXPECT_TRUE(WaitFor([&] { return queue.Progress().finished; }));
  running.join();
  ASSERT_EQ(progress.items[0].state, ItemState::kDone) << FailureText(progress.items[0].failure);
  EXPECT_TRUE(Content(progress.items[0].path) == server.Content("/f"));
}

}  // namespace
