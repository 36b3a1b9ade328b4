// The HTTP side of the service: GET /parse.php answered by a ParseService.
#pragma once

#include <memory>
#include <string>

class ParseService;

class ServiceServer {
 public:
  // `service` is not owned and must outlive the server.
  explicit ServiceServer(ParseService& service);
  ~ServiceServer();

  // Binds `host`:`port` (port 0: any free port); false when that fails.
  bool Bind(const std::string& host, int port);
  // The port bound, or 0.
  int port() const { return port_; }
  // Answers requests until Stop(); false when it could not listen.
  bool Run();
  // Ends Run() from any thread.
  void Stop();

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};
