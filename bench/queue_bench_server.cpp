// A loopback server for bench/queue_bench.sh: files of pattern bytes, each
// connection throttled, and a parsing service whose answer lists them.
//
//   queue_bench_server BYTES_PER_SECOND
//
// prints "FILES_PORT SERVICE_PORT" and serves until its standard input ends.
// Files: /pattern/SIZE/NAME (SIZE bytes, Range honoured). The service answers
// a typed address "COUNTxSIZE" with a page of COUNT links to such files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/test_answer_page.h"
#include "fetch/test_http_server.h"
#include "queue/test_file_server.h"

namespace {

// The typed address from the query: the %XX after "kw=" decoded.
std::string Typed(const std::string& target) {
  const std::size_t at = target.find("kw=");
  std::string typed;
  for (std::size_t i = at == std::string::npos ? target.size() : at + 3; i + 2 < target.size(); i += 3) {
    if (target[i] != '%') break;
    typed += static_cast<char>(std::strtol(target.substr(i + 1, 2).c_str(), nullptr, 16));
  }
  return typed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t rate = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
  FileServer files(rate);
  const std::string filesBase = files.base();
  TestHttpServer service([&](const TestHttpServer::Request& request) {
    const std::string typed = Typed(request.target);
    const int count = std::atoi(typed.c_str());
    const std::size_t x = typed.find('x');
    const std::string size = x == std::string::npos ? "0" : typed.substr(x + 1);
    std::vector<std::string> addresses;
    for (int i = 1; i <= count; ++i) {
      addresses.push_back(filesBase + "/pattern/" + size + "/" + std::to_string(i) + ".bin");
    }
    return TestHttpServer::Reply{
        HttpAnswer(200, "OK", "Content-Type: text/html\r\n", PlainAnswerPage("bench", addresses))};
  });
  std::printf("%d %d\n", files.server().port(), service.port());
  std::fflush(stdout);
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  return 0;
}
