// A failure inside one request (memory running out while its streams are
// planned, or any other exception) answers that request alone; the service
// goes on answering the next one.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <new>
#include <stdexcept>
#include <thread>

#include "analysis/address_rows.h"
#include "service/parse_service.h"
#include "service/service_server.h"
#include "service/test_playlists.h"
#include "text/gbk_literal.h"

namespace {

// Playlists from a table, but the first `failures` fetches fail with
// `failure` thrown, as stream planning does when memory runs out.
class FailingPlaylists : public TablePlaylists {
 public:
  // Called in place of a fetch while failures remain; it is expected to throw, so the fetch it
  // guards never happens.
  std::function<void()> failure;
  std::atomic<int> failures{0};
  std::optional<std::string> Fetch(const std::string& url, const HeaderFields& headers, int seconds) override {
    // fetch_sub returns the count before the decrement, so with failures set to 1 only the first
    // fetch throws (1 > 0), and later ones see 0, -1 and so on and go through to the table.
    if (failures.fetch_sub(1) > 0) failure();
    return TablePlaylists::Fetch(url, headers, seconds);
  }
};

// A stand-in extractor that names one HLS stream.
std::string StreamExtractorScript() {
  // The process id in the name keeps test processes sharing TempDir from overwriting each other's
  // script.
  const std::string path = testing::TempDir() + "stream-extractor-" + std::to_string(::getpid()) + ".sh";
  // The script prints one JSON object through a quoted here-document, so the shell expands nothing
  // in it; the chmod then makes it runnable.
  std::ofstream(path) << "#!/bin/sh\ncat <<'END'\n"
                      << R"({"title": "t", "url": "http://h/hls/index.m3u8", "protocol": "m3u8_native"})"
                      << "\nEND\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// One GET of `target` on the loopback port; the whole response.
std::string GetOnce(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[65536];
    for (;;) {
      pollfd watched{fd, POLLIN, 0};
      // Reads until the server closes the connection (recv returns 0), an error, or 30 seconds
      // without data; the response is whatever arrived by then.
      if (::poll(&watched, 1, 30000) != 1) break;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      response.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return response;
}

TEST(RequestFailure, AnswersThatRequestAloneAndTheServiceGoesOn) {
  const std::string extractor = StreamExtractorScript();
  const struct {
    const char* name;
    std::function<void()> failure;
    std::string reason;
  } rows[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "内存不足"},
      {"another exception", [] { throw std::runtime_error("planning failed"); }, "服务内部出错"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FailingPlaylists playlists;
    playlists.pages["http://h/hls/index.m3u8"] = "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n";
    playlists.failure = row.failure;
    // One failure: the first request's stream planning throws, and the second request finds the
    // table's playlist.
    playlists.failures = 1;
    ParseServiceSettings settings;
    settings.allowPrivateTargets = true;
    settings.extraction.extractor = extractor;
    ParseService service(settings, playlists);
    ServiceServer server(service);
    // Port 0 lets the system pick a free port, read back later with port().
    ASSERT_TRUE(server.Bind("127.0.0.1", 0));
    std::thread running([&server] { server.Run(); });

    const std::string failed = GetOnce(server.port(), "/parse.php?format=&kw=http%3A%2F%2Fh%2Fpage");
    EXPECT_EQ(failed.rfind("HTTP/1.1 500 ", 0), 0u) << failed;
    // The body starts after the blank line that ends the response head; the failed page must have
    // no rows and carry the reason, in GBK, in its title.
    const PageRows failedRows = ExtractRows(failed.substr(failed.find("\r\n\r\n") + 4));
    EXPECT_TRUE(failedRows.rows.empty());
    EXPECT_NE(failedRows.title.find(Gbk(row.reason)), std::string::npos) << failedRows.title;

    // The same request on the same server must now succeed with the one HLS address, showing the
    // failure stopped only its own request.
    const std::string answered = GetOnce(server.port(), "/parse.php?format=&kw=http%3A%2F%2Fh%2Fpage");
    EXPECT_EQ(answered.rfind("HTTP/1.1 200 ", 0), 0u) << answered;
    const PageRows rows = ExtractRows(answered.substr(answered.find("\r\n\r\n") + 4));
    ASSERT_EQ(rows.rows.size(), 1u) << rows.title;
    EXPECT_EQ(rows.rows[0].address, "http://h/hls/index.m3u8");
    // Stop ends Run so the thread can be joined before the next row builds a new server.
    server.Stop();
    running.join();
  }
  std::remove(extractor.c_str());
}

}  // namespace
