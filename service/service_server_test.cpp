// The service's HTTP side with a stand-in for the extraction: what it
// refuses, and that slow or many clients do not keep others waiting.
#include "service/service_server.h"
#include "testing/wait_for.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Connects to the loopback address on `port`. On failure it closes the socket and returns -1;
// Exchange turns that into an empty response, so StatusOf yields -1 and the expectation fails
// without a crash.
int ConnectTcp(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zero-initialised `address` plus copying at most size-1 bytes keeps sun_path terminated; a
  // longer path would be cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` and reads until the server closes (at most 20 s); closes `fd`.
std::string Exchange(int fd, const std::string& request) {
  std::string response;
  if (fd < 0) return response;
  if (!request.empty()) (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    // Each wait lasts at most 20 s. The loop ends on a timeout, on an error, or on EOF once the
    // server closes after its answer.
    if (::poll(&watched, 1, 20000) != 1) break;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    response.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return response;
}

int StatusOf(const std::string& response) {
  // Needs the "HTTP/1.1 " prefix and more than 12 characters, so the three characters at offset 9
  // exist; for example "HTTP/1.1 431 …" gives 431. Anything else gives -1.
  return response.size() > 12 && response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : -1;
}

std::string BodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  // Everything after the first blank line; an empty string when the head never ended.
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// True while the server has neither answered nor closed `fd`.
bool StillWaiting(int fd) {
  // A zero timeout makes poll return at once: 0 means nothing is readable and there is no hang-up,
  // so the server has neither answered nor closed the connection.
  pollfd watched{fd, POLLIN | POLLRDHUP, 0};
  return ::poll(&watched, 1, 0) == 0;
}

// A server on a free loopback port (or a Unix socket) in a thread of its own,
// answering with "page for TARGET" (and the access a POST carried) and
// counting the answers it made.
class RunningServer {
 public:
  // The lambda captures `this` and runs on the server's pool threads. answers_ is declared before
  // server_, so the counter is built before the server can call the lambda.
  explicit RunningServer(ServerSettings settings = {}, std::string socketPath = {},
                         ServiceServer::Answerer answer = {})
      : server_(ServiceServer::AccessAnswerer(
            [this, answer = std::move(answer)](std::string_view target, const CarriedAccess& access) {
              // A custom answer replaces the default page and is not counted, so answers() counts
              // only default pages; that answer is given no access.
              if (answer) return answer(target);
              ++answers_;
              std::string page = "page for " + std::string(target);
              if (!access.empty()) {
                page += " with cookies [" + access.cookies + "] browser [" + access.browser + "] proxy [" +
                        access.proxy + "]";
              }
              return page;
            }),
                std::move(settings)) {
    // Port 0 lets the server pick a free port, which port() reports later. Run is started only
    // after a successful bind, because otherwise it would return false at once.
    bound_ = socketPath.empty() ? server_.Bind("127.0.0.1", 0) : server_.BindSocket(socketPath);
    if (bound_) thread_ = std::thread([this] { server_.Run(); });
  }
  // Stop must come before join: it wakes Run's epoll_wait through the eventfd, and without it the
  // join would block for ever.
  ~RunningServer() {
    server_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  bool bound() const { return bound_; }
  int port() const { return server_.port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  int answers() const { return answers_.load(); }
  ServiceServer& server() { return server_; }
  std::string Get(const std::string& fields, const std::string& target = "/parse.php?kw=%41") {
    // Each field in `fields` ends in CRLF; the extra CRLF ends the head. The server closes the
    // connection after answering, which ends Exchange.
    return Exchange(ConnectTcp(port()), "GET " + target + " HTTP/1.1\r\n" + fields + "\r\n");
  }
  std::string Post(const std::string& fields, const std::string& body) {
    return Exchange(ConnectTcp(port()), PostRequest(fields, body));
  }
  static std::string PostRequest(const std::string& fields, const std::string& body) {
    // Content-Length is taken from the body, so the server waits for exactly these bytes before
    // dispatching.
    return "POST /parse.php?kw=%41 HTTP/1.1\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }

 private:
  // Atomic because it is incremented on pool threads and read on the test thread.
  std::atomic<int> answers_{0};
  ServiceServer server_;
  bool bound_ = false;
  std::thread thread_;
};

TEST(ServiceServer, AnswersWithTheFieldsThatKeepABrowserFromRunningTheAnswer) {
  RunningServer server;
  ASSERT_TRUE(server.bound());
  const std::string response = server.Get("Host: " + server.host() + "\r\n");
  EXPECT_EQ(StatusOf(response), 200) << response;
  EXPECT_EQ(BodyOf(response), "page for /parse.php?kw=%41");
  EXPECT_NE(response.find("Content-Security-Policy: default-src 'none'\r\n"), std::string::npos);
  EXPECT_NE(response.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_EQ(server.answers(), 1);
}

TEST(ServiceServer, RefusesForeignHostsAndOtherSitesWithoutMakingAnAnswer) {
  RunningServer server;
  ASSERT_TRUE(server.bound());
  const std::string own = "Host: " + server.host() + "\r\n";
  const struct {
    const char* name;
    std::string request;
    int status;
  } rows[] = {
      {"rebound host name", "GET /parse.php?kw=%41 HTTP/1.1\r\nHost: attacker.example:" + std::to_string(server.port()) +
                                "\r\n\r\n", 421},
      {"no host", "GET /parse.php?kw=%41 HTTP/1.0\r\n\r\n", 400},
      {"foreign origin", "GET /parse.php?kw=%41 HTTP/1.1\r\n" + own + "Origin: https://attacker.example\r\n\r\n", 403},
      {"cross-site fetch", "GET /parse.php?kw=%41 HTTP/1.1\r\n" + own + "Sec-Fetch-Site: cross-site\r\n\r\n", 403},
      {"other page", "GET /index.html HTTP/1.1\r\n" + own + "\r\n", 404},
      {"put", "PUT /parse.php HTTP/1.1\r\n" + own + "Content-Length: 0\r\n\r\n", 405},
      {"post without a length", "POST /parse.php?kw=%41 HTTP/1.1\r\n" + own + "\r\n", 411},
      {"post of a body that is no access", "POST /parse.php?kw=%41 HTTP/1.1\r\n" + own + "Content-Length: 3\r\n\r\na=b", 400},
      {"post of cookies without a token", "POST /parse.php?kw=%41 HTTP/1.1\r\n" + own +
                                               "Content-Length: 9\r\n\r\ncookies=x", 403},
      {"not http", "HELLO\r\n\r\n", 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string response = Exchange(ConnectTcp(server.port()), row.request);
    EXPECT_EQ(StatusOf(response), row.status) << response;
    // Refusals carry the same nosniff field as answers.
    EXPECT_NE(response.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  }
  EXPECT_EQ(server.answers(), 0);
}

// With one pool thread blocked inside the answerer, a refused request must still be answered,
// because refusals are made on the reading thread.
TEST(ServiceServer, RefusesAtOnceWhileEveryAnsweringThreadIsBusy) {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  ServerSettings settings;
  settings.threads = 1;
  RunningServer server(settings, {}, [&](std::string_view) {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return std::string("late page");
  });
  ASSERT_TRUE(server.bound());
  std::string slow;
  // Get blocks until the answer arrives, so it runs on its own thread while the test waits until
  // the answerer has been entered and the only pool thread is busy.
  std::thread asking([&] { slow = server.Get("Host: " + server.host() + "\r\n"); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
  }
  // The only thread is busy; a refusal does not need it.
  const std::string refused = server.Get("Host: attacker.example\r\n");
  // 421 because the Host is not the server's own; the busy pool plays no part.
  EXPECT_EQ(StatusOf(refused), 421);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Setting `release` under the lock and rechecking it in the wait predicate means the
    // notification cannot be missed.
    release = true;
  }
  changed.notify_all();
  asking.join();
  EXPECT_EQ(BodyOf(slow), "late page");
}

TEST(ServiceServer, AnswersWhileAHundredSlowClientsHoldTheirConnections) {
  ServerSettings settings;
  // The slow connections stay within their 60 s deadline for the whole test.
  settings.headDeadline = std::chrono::seconds(60);  // the slow ones are not dropped meanwhile
  RunningServer server(settings);
  ASSERT_TRUE(server.bound());
  std::vector<int> slow;
  for (int i = 0; i < 100; ++i) {
    const int fd = ConnectTcp(server.port());
    ASSERT_GE(fd, 0);
    // The head stops inside a field with no blank line, so no end of head is found and each
    // connection stays pending.
    const std::string part = "GET /parse.php?kw=%41 HTTP/1.1\r\nHost: " + server.host() + "\r\nX-Slow: ";
    ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
    slow.push_back(fd);
  }
  // Wait until all 100 are accepted and counted. The default limit of 128 per peer leaves room for
  // the measured request from the same loopback address (101 in all).
  ASSERT_TRUE(WaitFor([&] { return server.server().openConnections() == 100; }));
  const auto start = Clock::now();
  const std::string response = server.Get("Host: " + server.host() + "\r\n");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::cout << "answered in " << took << " ms beside 100 slow connections\n";
  // Also stored as a test property, so the timing shows up in the test report.
  RecordProperty("answer_ms_beside_100_slow_connections", static_cast<int>(took));
  EXPECT_EQ(StatusOf(response), 200);
  // A bound far above any answer's time on a busy machine, and far below
  // the 60 s the slow ones' heads are given: the answer did not wait for them.
  EXPECT_LT(took, 30000) << "the answer waited for the slow clients";
  // The slow ones are still being waited for: the answer did not come from
  // their time running out.
  for (const int fd : slow) EXPECT_TRUE(StillWaiting(fd));
  // Closing them makes the reading thread see EOF and erase each entry; the Connection destructor
  // returns its place, bringing the count to 0.
  for (const int fd : slow) ::close(fd);
  EXPECT_TRUE(WaitFor([&] { return server.server().openConnections() == 0; }));
}

TEST(ServiceServer, DropsAClientWhoseHeadDoesNotArriveInTime) {
  ServerSettings settings;
  // After 200 ms without a complete head, Expire sends 408 and drops the connection.
  settings.headDeadline = std::chrono::milliseconds(200);
  RunningServer server(settings);
  ASSERT_TRUE(server.bound());
  const std::string response =
      Exchange(ConnectTcp(server.port()), "GET /parse.php?kw=%41 HTTP/1.1\r\nHost: " + server.host() + "\r\n");
  EXPECT_EQ(StatusOf(response), 408) << response;
  EXPECT_EQ(server.answers(), 0);
  EXPECT_TRUE(WaitFor([&] { return server.server().openConnections() == 0; }));
}

TEST(ServiceServer, RefusesConnectionsBeyondThePeersShareAndTooLargeHeads) {
  ServerSettings settings;
  // Three connections fill the share of the loopback peer, and heads over 1024 bytes are refused.
  settings.connectionsPerPeer = 3;
  settings.headLimit = 1024;
  RunningServer server(settings);
  ASSERT_TRUE(server.bound());
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) held.push_back(ConnectTcp(server.port()));
  ASSERT_TRUE(WaitFor([&] { return server.server().openConnections() == 3; }));
  // The fourth connection is refused with 503 right after accept and closed, before any request is
  // read.
  EXPECT_EQ(StatusOf(Exchange(ConnectTcp(server.port()), "")), 503);
  ::close(held.back());
  held.pop_back();
  // Closing one frees a place only once the server reads the EOF; waiting for 2 keeps the next
  // requests from getting 503.
  ASSERT_TRUE(WaitFor([&] { return server.server().openConnections() == 2; }));
  // A field of 2000 bytes makes the head longer than 1024, so it is refused with 431.
  const std::string large = server.Get("Host: " + server.host() + "\r\nX-Large: " + std::string(2000, 'a') + "\r\n");
  EXPECT_EQ(StatusOf(large), 431);
  // Two held connections plus this one make 3, which is within the share; the 431 connection
  // returned its place when it was dropped.
  EXPECT_EQ(StatusOf(server.Get("Host: " + server.host() + "\r\n")), 200);
  for (const int fd : held) ::close(fd);
}

TEST(ServiceServer, AsksForTheTokenItWasGiven) {
  ServerSettings settings;
  settings.token = "a-token-of-ours";
  RunningServer server(settings);
  ASSERT_TRUE(server.bound());
  const std::string host = "Host: " + server.host() + "\r\n";
  // A missing bearer token and a wrong one both get 401, and the answerer is not called.
  EXPECT_EQ(StatusOf(server.Get(host)), 401);
  EXPECT_EQ(StatusOf(server.Get(host + "Authorization: Bearer another-token\r\n")), 401);
  EXPECT_EQ(server.answers(), 0);
  EXPECT_EQ(StatusOf(server.Get(host + "Authorization: Bearer a-token-of-ours\r\n")), 200);
}

TEST(ServiceServer, TakesTheAccessOfAPostWhereALoginMayGo) {
  // AccessBody encodes cookies, browser and proxy into a POST body; `carried` is the page
  // RunningServer makes from them.
  const std::string login = AccessBody({"a=b\tc", "firefox", "socks5h://127.0.0.1:1080"});
  const std::string carried = "page for /parse.php?kw=%41 with cookies [a=b\tc] browser [firefox] proxy [socks5h://127.0.0.1:1080]";
  {
    ServerSettings settings;
    settings.token = "a-token-of-ours";
    RunningServer server(settings);
    ASSERT_TRUE(server.bound());
    const std::string fields = "Host: " + server.host() + "\r\nAuthorization: Bearer a-token-of-ours\r\n";
    std::string response = server.Post(fields, login);
    EXPECT_EQ(BodyOf(response), carried) << response;
    // The same in pieces, the body after the client was told to go on.
    const int fd = ConnectTcp(server.port());
    // With Expect: 100-continue and no body yet, the server sends an interim 100 Continue before
    // reading the body.
    const std::string head = "POST /parse.php?kw=%41 HTTP/1.1\r\n" + fields + "Expect: 100-continue\r\nContent-Length: " +
                             std::to_string(login.size()) + "\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    char interim[64] = {};
    pollfd watched{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 20000), 1);
    const ssize_t got = ::recv(fd, interim, sizeof interim - 1, 0);
    // A failed recv gives an empty string, so the comparison fails instead of building a string
    // with a negative size.
    EXPECT_EQ(std::string(interim, got > 0 ? static_cast<std::size_t>(got) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    // The body is sent in two parts, so the server must assemble it across reads.
    ASSERT_EQ(::send(fd, login.data(), 7, MSG_NOSIGNAL), 7);
    response = Exchange(fd, login.substr(7));
    EXPECT_EQ(BodyOf(response), carried) << response;
    // Too long a body is refused before it is read.
    EXPECT_EQ(StatusOf(Exchange(ConnectTcp(server.port()),
                                "POST /parse.php?kw=%41 HTTP/1.1\r\n" + fields + "Content-Length: 99999999\r\n\r\n")),
              413);
  }
  {
    RunningServer server;  // TCP without a token: a proxy, but no login
    ASSERT_TRUE(server.bound());
    const std::string fields = "Host: " + server.host() + "\r\n";
    // The proxy value is percent-encoded in the body and arrives decoded in the access.
    EXPECT_EQ(BodyOf(server.Post(fields, "proxy=http%3A%2F%2F127.0.0.1%3A3128")),
              "page for /parse.php?kw=%41 with cookies [] browser [] proxy [http://127.0.0.1:3128]");
    // Over TCP without a token, a body with cookies and a browser, or one with only a browser, is
    // refused with 403. answers() stays 1, from the proxy-only request.
    for (const std::string& body : {login, std::string("browser=chrome")}) {
      const std::string response = server.Post(fields, body);
      EXPECT_EQ(StatusOf(response), 403) << response;
    }
    EXPECT_EQ(server.answers(), 1);
  }
  {
    // A folder per process id keeps parallel runs apart; mode 0700 keeps it to the own user.
    const std::string folder = testing::TempDir() + "service-login-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/service.sock";
    {
      RunningServer server({}, path);  // the own user's socket
      ASSERT_TRUE(server.bound());
      // No fields at all, not even Host, yet the whole access is accepted over the own user's Unix
      // socket without a token.
      const std::string response = Exchange(ConnectUnix(path), RunningServer::PostRequest("", login));
      EXPECT_EQ(BodyOf(response), carried) << response;
    }
    std::remove(path.c_str());
    // The server keeps a ".lock" file beside its socket, which stays after the server ends, so the
    // test removes it.
    std::remove((path + ".lock").c_str());
    ::rmdir(folder.c_str());
  }
}

TEST(ServiceServer, ListensOnAUnixSocketThatOnlyOneServiceHolds) {
  const std::string folder = testing::TempDir() + "service-socket-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/service.sock";
  // A socket file left behind by a service that was killed.
  {
    // Binding without listening leaves a socket file with no one behind it. BindSocket must
    // replace it, not refuse it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  {
    RunningServer server({}, path);
    ASSERT_TRUE(server.bound());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The socket is made readable and writable by its owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string response = Exchange(ConnectUnix(path), "GET /parse.php?kw=%41 HTTP/1.1\r\nHost: 127.0.0.1:47615\r\n\r\n");
    EXPECT_EQ(StatusOf(response), 200) << response;

    ServiceServer second([](std::string_view) { return std::string(); });
    EXPECT_FALSE(second.BindSocket(path));
    EXPECT_NE(second.error().find("another service"), std::string::npos) << second.error();
    EXPECT_EQ(StatusOf(Exchange(ConnectUnix(path), "GET /parse.php HTTP/1.1\r\n\r\n")), 200);
  }
  struct stat status {};
  // The socket file itself is gone once the server has stopped; only the lock file is left to
  // remove.
  EXPECT_NE(::stat(path.c_str(), &status), 0) << "the socket file stays after the service ended";
  std::remove((path + ".lock").c_str());
  ::rmdir(folder.c_str());
}

// A regular file or a symbolic link at the socket path must be refused with "not a socket". It is
// left untouched, and no lock file is made beside it.
TEST(ServiceServer, NeverRemovesAFileInPlaceOfItsSocket) {
  const std::string folder = testing::TempDir() + "service-not-socket-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/notes.txt";
  const std::string target = folder + "/kept.txt";
  const struct {
    const char* name;
    bool link;
  } rows[] = {{"a regular file", false}, {"a symbolic link", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(path.c_str());
    std::remove(target.c_str());
    { std::FILE* file = std::fopen((row.link ? target : path).c_str(), "w"); std::fputs("mine", file); std::fclose(file); }
    if (row.link) {
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    ServiceServer server([](std::string_view) { return std::string(); });
    EXPECT_FALSE(server.BindSocket(path));
    EXPECT_NE(server.error().find("not a socket"), std::string::npos) << server.error();
    struct stat status {};
    // lstat inspects the link itself rather than its target, so a removed or replaced link is
    // caught.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0) << "the file was removed";
    EXPECT_EQ(S_ISLNK(status.st_mode), row.link);
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // Exactly 4 bytes read back means the content "mine" was neither truncated nor extended.
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(text, "mine");
    EXPECT_NE(::lstat((path + ".lock").c_str(), &status), 0) << "a lock file was made beside it";
  }
  std::remove(path.c_str());
  std::remove(target.c_str());
  std::remove((path + ".lock").c_str());
  ::rmdir(folder.c_str());
}

}  // namespace
