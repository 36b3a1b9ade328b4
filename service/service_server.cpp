#include "service/service_server.h"

#include <httplib.h>

#include "service/parse_service.h"

namespace {

constexpr std::size_t kServerThreads = 64;
constexpr char kAnswerType[] = "text/html; charset=GBK";

}  // namespace

struct ServiceServer::Server {
  httplib::Server http;
};

ServiceServer::ServiceServer(ParseService& service) : server_(std::make_unique<Server>()) {
  // Requests that wait for an extraction slot hold a thread each; enough
  // threads that waiting requests do not keep cached answers waiting too.
  server_->http.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server_->http.Get("/parse.php", [&service](const httplib::Request& request, httplib::Response& response) {
    response.set_content(service.Answer(request.target), kAnswerType);
  });
}

ServiceServer::~ServiceServer() { Stop(); }

bool ServiceServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port_ = server_->http.bind_to_any_port(host);
    if (port_ <= 0) port_ = 0;
    return port_ != 0;
  }
  if (!server_->http.bind_to_port(host, port)) return false;
  port_ = port;
  return true;
}

bool ServiceServer::Run() { return server_->http.listen_after_bind(); }

void ServiceServer::Stop() { server_->http.stop(); }
