// A request whose client leaves while it waits for its turn is dropped: no
// extractor runs for it.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "service/parse_service.h"
#include "service/service_server.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

int ConnectToService(int port) {
  // SOCK_CLOEXEC keeps the test's socket out of the extractor processes the service starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the descriptor is closed and -1 returned, so callers get either a
  // connected socket or -1.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the request for `address`; the connection.
int AskFor(int port, const std::string& address) {
  const int fd = ConnectToService(port);
  const std::string request = "GET /parse.php?flag=&format=&kw=" + address + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; the result is
  // deliberately ignored, and nothing is sent when the connection failed.
  if (fd >= 0) (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

// What arrives on `fd` until the server closes it; closes `fd`.
std::string ReadToEnd(int fd) {
  std::string received;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return received;
}

TEST(QueuedClient, LeavingBeforeItsTurnRunsNoExtractor) {
  TestFolder folder("queued");
  const std::string runs = folder.In("runs");
  const std::string gate = folder.In("gate");
  // Notes each address it is run for, then waits for the gate.
  const std::string extractor = folder.Put(
      "extractor", "#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" >> " + runs + "\nwhile [ ! -e " + gate +
                       " ]; do sleep 0.01; done\nprintf '{\"title\": \"t\", \"url\": \"%s.mp4\"}' \"$last\"\n");
  ::chmod(extractor.c_str(), 0755);
  // The script takes its last argument as the address, appends it to the runs file and blocks
  // until the gate file exists, so the single job stays busy.
  ParseServiceSettings settings;
  settings.extraction.extractor = extractor;
  // One job means the first request holds the only slot, and later requests must wait in the
  // queue.
  settings.jobs = 1;
  settings.allowPrivateTargets = true;
  FetchPlaylistSource playlists;
  ParseService service(settings, playlists);
  ServiceServer server(service);
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  std::thread serving([&] { server.Run(); });
  // The destructor stops the server and joins its thread even when an ASSERT returns early.
  struct Joined {
    ServiceServer& server;
    std::thread& thread;
    ~Joined() {
      server.Stop();
      thread.join();
    }
  } joined{server, serving};

  const int first = AskFor(server.port(), "http://example.com/first");
  // Waiting until the extractor has noted the first address proves the slot is taken before the
  // next request arrives.
  ASSERT_TRUE(WaitFor([&] { return Content(runs) == "http://example.com/first\n"; }));
  const int left = AskFor(server.port(), "http://example.com/left");
  // The second request must be counted as waiting before its client closes, or the test would not
  // cover a departure from the queue.
  ASSERT_TRUE(WaitFor([&] { return service.waiting() == 1; }));
  ::close(left);
  const int stayed = AskFor(server.port(), "http://example.com/stayed");
  ASSERT_TRUE(WaitFor([&] { return service.waiting() == 2; }));

  // Creating the gate releases the blocked extractor; then the queue moves on.
  std::ofstream(gate).close();
  EXPECT_NE(ReadToEnd(first).find("first.mp4"), std::string::npos);
  EXPECT_NE(ReadToEnd(stayed).find("stayed.mp4"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return service.waiting() == 0 && service.running() == 0; }));
  // Only first and stayed appear, so the request whose client left never reached an extractor.
  EXPECT_EQ(Content(runs), "http://example.com/first\nhttp://example.com/stayed\n");
}

}  // namespace
