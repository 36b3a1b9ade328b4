// Test helper: files served by the loopback test server the way video hosts
// serve them, with Range, and with the troubles the download queue must
// survive: a demanded Referer and User-Agent, failures before success, a
// connection dropped half way, Range or If-Range ignored, a throttled connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/test_http_server.h"

struct ServedFile {
  std::string body = {};             // the content; when empty, `patternSize` PatternBytes
  std::uint64_t patternSize = 0;
  std::string contentType = "video/mp4";  // empty: no Content-Type line
  bool honourRange = true;           // false: every answer is 200 with the whole file
  int status = 200;                  // anything else: every answer is this status, no body
  std::string referer = {};          // when set, a request without this Referer gets 403
  std::string userAgent = {};        // when set, a request without this User-Agent gets 403
  int failures = 0;                  // the first this many requests get `failureStatus`
  int failureStatus = 503;
  int drops = 0;                     // the first this many body answers are reset ...
  std::uint64_t dropAfter = 0;       // ... after this many body bytes
  bool dropByClosing = false;        // a dropped answer ends with a close, every byte sent arriving
  std::uint64_t bytesPerSecond = 0;  // each connection at most this fast; 0: no limit
  std::string etag = {};             // sent as ETag when set; a Range asked with another If-Range gets
                                     // the whole file, as HTTP says
  bool ignoreIfRange = false;        // true: a Range is answered 206 whatever If-Range names, as some
                                     // servers do
  std::string redirectTo = {};       // when set, every answer is a 302 to this address
  std::uint64_t holdAfter = 0;       // when set, every body answer stops after this many bytes and
                                     // keeps its connection open: the file never arrives whole
};

// A loopback server with files at paths. Besides the added files it serves
// "/pattern/SIZE/ANYTHING" as SIZE pattern bytes, honouring Range, at the
// rate given to the constructor.
class FileServer {
 public:
  explicit FileServer(std::uint64_t patternBytesPerSecond = 0);

  // Serves `file` at `path` ("/a.mp4"); returns its full address. Paths are
  // compared with their %XX decoded.
  std::string Add(const std::string& path, ServedFile file);

  // The content served at an added path, all of it.
  std::string Content(const std::string& path) const;

  // Requests received for `path` so far, and how many of them carried Range.
  int RequestCount(const std::string& path) const;
  int RangeRequestCount(const std::string& path) const;
  // The Cookie header of each request received for `path` so far, in order
  // (empty for a request without one).
  std::vector<std::string> CookiesReceived(const std::string& path) const;
  // The body bytes of every answer so far (those a dropped answer sends
  // before it breaks off), added and missing files alike.
  std::uint64_t BodyBytes() const { return bodyBytes_.load(); }

  TestHttpServer& server() { return *server_; }
  std::string base() const { return server_->base(); }

 private:
  struct Served {
    ServedFile file;
    int requests = 0;
    int rangeRequests = 0;
    int dropped = 0;
    std::vector<std::string> cookies;
  };
  TestHttpServer::Reply Answer(const TestHttpServer::Request& request);

  std::uint64_t patternBytesPerSecond_;
  std::atomic<std::uint64_t> bodyBytes_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Served> files_;
  std::unique_ptr<TestHttpServer> server_;
};

// The value of a request header line (name matched without regard to case);
// empty when the request has none.
std::string RequestHeader(const TestHttpServer::Request& request, std::string_view name);

// `size` bytes that repeat nowhere in a way a misplaced range could hide.
std::string DistinctBytes(std::size_t size);
