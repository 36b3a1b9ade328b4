// For the tests: a stand-in release of the extractor and a loopback mirror
// that serves it as the release address does, with the faults a real mirror
// may have.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "fetch/test_http_server.h"

struct FakeReleaseOptions {
  std::string version = "2099.01.01";
  std::string title = "Fresh extractor";  // the title of every video it "finds"
  bool failsVersion = false;              // --version ends with status 1
  bool failsThroughLink = false;          // --version fails when run under the link's name
  std::size_t padding = 0;                // bytes of incompressible filler in the archive
};

// The bytes of a Python zipapp (made with python3 -m zipapp, run by
// /usr/bin/python3; the real release names "/usr/bin/env python3") that prints the
// version for --version and, for -J, the extractor's JSON of one video with
// the title and the address http://127.0.0.1:9/video.mp4. Empty when
// python3 could not make it.
std::string MakeFakeRelease(const FakeReleaseOptions& options = {});

// The SHA2-256SUMS text listing `release` under the release file's name.
std::string SumsOf(const std::string& release);

// Serves base() + "SHA2-256SUMS" and base() + "yt-dlp" on 127.0.0.1.
class ReleaseMirror {
 public:
  enum class Fault {
    kNone,
    kDown,       // every request gets 503
    kCutOff,     // the release file breaks off halfway
    kSilent,     // the release file's request gets no answer at all
    kWrongSums,  // the list's checksum is not the file's
  };

  ReleaseMirror(std::string release, std::string sums);

  // "http://127.0.0.1:PORT/download/"; the port is 0 when the server could not start.
  std::string base() const;
  int port() const { return server_.port(); }

  void SetFault(Fault fault);
  // The release file is sent at most this fast (0: no limit).
  void SetBytesPerSecond(std::uint64_t rate);
  void SetRelease(std::string release, std::string sums);

  int SumsRequests() const { return sumsRequests_.load(); }
  int ReleaseRequests() const { return releaseRequests_.load(); }
  // Waits until the release file has been asked for `count` times; false after `timeoutMs`.
  bool WaitForReleaseRequests(int count, int timeoutMs) const;

 private:
  TestHttpServer::Reply Serve(const TestHttpServer::Request& request);

  mutable std::mutex mutex_;
  std::string release_;
  std::string sums_;
  Fault fault_ = Fault::kNone;
  std::uint64_t rate_ = 0;
  std::atomic<int> sumsRequests_{0};
  std::atomic<int> releaseRequests_{0};
  TestHttpServer server_;  // last: stops before the rest goes
};
