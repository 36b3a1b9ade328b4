// For the tests: a stand-in release of deno (a zip archive holding a small
// script named "deno" that prints a version) and a loopback mirror that
// serves it and its ".sha256sum" as deno's release address does, with the
// faults a real mirror may have.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "fetch/test_http_server.h"

struct FakeDenoOptions {
  std::string version = "2.9.6";
  bool failsVersion = false;      // --version ends with status 1
  bool failsThroughLink = false;  // --version fails unless run from the folder it was unpacked into
  std::string member = "deno";    // the name the program has in the archive
};

// The archive's bytes (made with python3's zipfile); empty when it could not be made.
std::string MakeFakeDenoArchive(const FakeDenoOptions& options = {});

// The ".sha256sum" text for `archive` under `name`, as deno's releases write it.
std::string DenoSumOf(const std::string& archive, const std::string& name);

// Serves base() + NAME and base() + NAME + ".sha256sum" on 127.0.0.1, NAME
// being the archive's name for this machine.
class DenoMirror {
 public:
  enum class Fault {
    kNone,
    kWrongSum,  // the checksum file names another archive's checksum
    kCutOff,    // the archive breaks off halfway
  };

  explicit DenoMirror(std::string archive);

  // "http://127.0.0.1:PORT/download/"; the port is 0 when the server could not start.
  std::string base() const;
  int port() const { return server_.port(); }

  void SetArchive(std::string archive);
  // Serves base() + `name` too, with `body`: the extractor's release files
  // on the same mirror.
  void AlsoServe(const std::string& name, std::string body);
  void SetFault(Fault fault);
  int ArchiveRequests() const { return archiveRequests_.load(); }

 private:
  TestHttpServer::Reply Serve(const TestHttpServer::Request& request);

  mutable std::mutex mutex_;
  std::string name_;
  std::string archive_;
  std::map<std::string, std::string> others_;  // by target
  Fault fault_ = Fault::kNone;
  std::atomic<int> archiveRequests_{0};
  TestHttpServer server_;  // last: stops before the rest goes
};
