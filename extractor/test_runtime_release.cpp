/*
 * Builds a fake deno release archive and serves it from a loopback HTTP server for the tests.
 * MakeFakeDenoArchive has python3 zip a small shell script, DenoSumOf writes the matching checksum
 * line, and DenoMirror serves the archive, its checksum and extra files. DenoMirror holds one
 * mutex while it answers, so its setters may be called while the server runs.
 */
#include "extractor/test_runtime_release.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "extractor/extractor_run.h"
#include "extractor/release_sums.h"
#include "extractor/runtime_update.h"
#include "platform/system.h"

namespace {

constexpr char kPython[] = "/usr/bin/python3";

// Accepts only --version (any other first argument exits with status 2) and prints a deno-style
// banner; the options put early exits with status 1 in front of it.
std::string DenoScript(const FakeDenoOptions& options) {
  std::string script = "#!/bin/sh\n";
  if (options.failsVersion) script += "echo 'error: this copy is broken' >&2\nexit 1\n";
  // Passes only when the script's path contains /.deno-new-, as in the folder it was unpacked
  // into.
  if (options.failsThroughLink) script += "case \"$0\" in */.deno-new-*) ;; *) echo 'error: moved' >&2; exit 1;; esac\n";
  script += "[ \"$1\" = --version ] || exit 2\n";
  script += "echo 'deno " + options.version + " (stable, release, x86_64-unknown-linux-gnu)'\n";
  script += "echo 'v8 14.0.0'\necho 'typescript 5.9.2'\n";
  return script;
}

}  // namespace

std::string MakeFakeDenoArchive(const FakeDenoOptions& options) {
  static std::atomic<int> count{0};
  const Path folder = TempDirectory() + "fake-deno-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream(folder + "/program") << DenoScript(options);
  const Path archive = folder + "/deno.zip";
  RunLimits limits;
  limits.timeLimitMs = 60000;
  // sys.argv[1..3] are the archive, the script and options.member, which is the name the script
  // gets inside the zip.
  const RunResult made = RunExtractor(
      {kPython, "-c",
       "import sys, zipfile\n"
       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
       "    z.write(sys.argv[2], sys.argv[3])\n",
       archive, folder + "/program", options.member},
      limits);
  const Bytes bytes = ReadWholeFile(archive);
  // The folder is removed before the status is checked, so a failed run leaves nothing behind.
  std::filesystem::remove_all(folder, ignored);
  if (made.status != RunStatus::kExited || made.exitCode != 0) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

std::string DenoSumOf(const std::string& archive, const std::string& name) {
  return Sha256Hex(archive) + "  " + name + "\n";
}

DenoMirror::DenoMirror(std::string archive)
    : name_(DenoArchiveName()),
      archive_(std::move(archive)),
      server_([this](const TestHttpServer::Request& request) { return Serve(request); }) {}

std::string DenoMirror::base() const { return server_.base() + "/download/"; }

void DenoMirror::SetArchive(std::string archive) {
  std::lock_guard<std::mutex> lock(mutex_);
  archive_ = std::move(archive);
}

void DenoMirror::AlsoServe(const std::string& name, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  others_["/download/" + name] = std::move(body);
}

void DenoMirror::SetFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}

TestHttpServer::Reply DenoMirror::Serve(const TestHttpServer::Request& request) {
  using Reply = TestHttpServer::Reply;
  std::lock_guard<std::mutex> lock(mutex_);
  if (request.target == "/download/" + name_ + kRuntimeSumSuffix) {
    // With kWrongSum the sum is of the archive plus one byte, so it does not match what is served.
    const std::string summed = fault_ == Fault::kWrongSum ? archive_ + "x" : archive_;
    return {HttpAnswer(200, "OK", "", DenoSumOf(summed, name_))};
  }
  if (const auto other = others_.find(request.target); other != others_.end()) {
    return {HttpAnswer(200, "OK", "", other->second)};
  }
  if (request.target != "/download/" + name_) return {HttpAnswer(404, "Not Found", "", "no such file")};
  ++archiveRequests_;
  Reply reply{HttpAnswer(200, "OK", "", archive_)};
  if (fault_ == Fault::kCutOff) {
    // Cuts as many bytes as half the archive from the reply's end, where the body lies: a
    // 1000-byte archive arrives with 500 bytes, then a reset.
    reply.bytes.resize(reply.bytes.size() - archive_.size() / 2);
    reply.end = Reply::End::kReset;
  }
  return reply;
}
