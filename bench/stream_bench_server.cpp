// A loopback server for bench/stream_bench.sh: the files of a folder (an HLS
// stream in hls/, a DASH stream in dash/), each connection throttled, and a
// parsing service whose answer lists them as stream rows.
//
//   stream_bench_server FOLDER BYTES_PER_SECOND
//
// prints "FILES_PORT SERVICE_PORT" and serves until its standard input ends.
// Files: /hls/NAME and /dash/NAME. The service answers the typed address
// "hls" with one HLS row, and "dash" with the manifest's picture and sound as
// two rows of one group; its /bytes tells the body bytes the file server has
// sent so far.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/test_answer_page.h"
#include "fetch/test_http_server.h"
#include "queue/test_file_server.h"
#include "queue/test_stream_media.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stream_bench_server FOLDER BYTES_PER_SECOND\n");
    return 2;
  }
  const std::string folder = argv[1];
  ServedFile throttled;
  throttled.bytesPerSecond = std::strtoull(argv[2], nullptr, 10);
  FileServer files;
  const std::string hls = ServeFolder(files, folder + "/hls", "/hls/", throttled);
  const std::string dash = ServeFolder(files, folder + "/dash", "/dash/", throttled);
  TestHttpServer service([&](const TestHttpServer::Request& request) {
    if (request.target == "/bytes") {
      return TestHttpServer::Reply{HttpAnswer(200, "OK", "", std::to_string(files.BodyBytes()) + "\n")};
    }
    std::vector<AnswerPageLink> links;
    if (request.target.find("kw=%64%61%73%68") != std::string::npos) {  // "dash"
      links.push_back({dash + "manifest.mpd", "", LinkStream{StreamKind::kDash, "0", TrackRole::kVideo, "1"}});
      links.push_back({dash + "manifest.mpd", "", LinkStream{StreamKind::kDash, "1", TrackRole::kAudio, "1"}});
    } else {
      links.push_back({hls + "index.m3u8", "", LinkStream{StreamKind::kHls, "", TrackRole::kBoth, ""}});
    }
    return TestHttpServer::Reply{HttpAnswer(200, "OK", "Content-Type: text/html\r\n", AnswerPage("bench", links))};
  });
  std::printf("%d %d\n", files.server().port(), service.port());
  std::fflush(stdout);
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  return 0;
}
