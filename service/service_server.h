// The HTTP side of the service: GET /parse.php answered by a ParseService, or
// a POST of it whose body carries the analysis's access (request_body.h).
// One thread reads every request head (no thread waits for a slow client);
// a request the listener's policy refuses is answered there at once, and an
// accepted one is handed to a pool of threads that make its answer. A failure
// while one answer is made (memory running out, any exception) is that
// request's alone: it gets status 500 and a page saying why, and the server
// goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/access_body.h"

class ParseService;

struct ServerSettings {
  std::string token;                        // when set, requests must carry it (see request_policy.h)
  std::size_t threads = 64;                 // requests answered at once (waiting for an extraction included)
  std::size_t connectionsPerPeer = 128;     // open connections of one address (or one user on a Unix socket)
  std::size_t connections = 1024;           // open connections of everyone together
  std::chrono::milliseconds headDeadline{10000};   // from accepting to the end of the request head
  std::size_t headLimit = std::size_t{64} << 10;   // bytes of one request head
  std::chrono::milliseconds sendDeadline{60000};   // for sending one answer
};

class ServiceServer {
 public:
  // Makes the answer page for an accepted request target; called on the pool.
  using Answerer = std::function<std::string(std::string_view target)>;
  // The same for a request with the access its body carried (empty for a GET).
  using AccessAnswerer = std::function<std::string(std::string_view target, const CarriedAccess& access)>;

  // `service` is not owned and must outlive the server.
  explicit ServiceServer(ParseService& service, ServerSettings settings = {});
  // `answer` is given no request's access.
  explicit ServiceServer(Answerer answer, ServerSettings settings = {});
  explicit ServiceServer(AccessAnswerer answer, ServerSettings settings = {});
  ~ServiceServer();

  // Binds `host`:`port` (port 0: any free port); false when that fails.
  bool Bind(const std::string& host, int port);
  // Binds a Unix socket at `path` instead (see ListenSocket::Unix); false
  // when that fails.
  bool BindSocket(const std::string& path);
  // The port bound, or 0.
  int port() const;
  // Why the last Bind or BindSocket failed.
  const std::string& error() const;
  // Answers requests until Stop(); false when nothing was bound. Returns once
  // the answers under way have been sent (or given up).
  bool Run();
  // Ends Run() from any thread; a later Run() returns at once.
  void Stop();

  // Connections open right now (for tests).
  std::size_t openConnections() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
