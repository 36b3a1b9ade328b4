/*
 * Builds a small Python zip application named yt-dlp that answers --version and -J, and serves it
 * with its checksum list from a local HTTP server. MakeFakeRelease writes a __main__ script (and
 * optional filler bytes to set the size), packs it with zipapp and returns the archive's bytes;
 * SumsOf makes the matching checksum list. ReleaseMirror answers "/download/SHA2-256SUMS" and
 * "/download/yt-dlp" from the release and sums it holds. Its fault, transfer rate and contents can
 * be changed between requests under one mutex, and it counts the requests it receives.
 */
#include "extractor/test_release.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/system.h"
#include "extractor/extractor_run.h"
#include "extractor/release_sums.h"

namespace {

// The system's interpreter, named directly: quicker to start than one found
// on PATH through a version manager's stand-in.
constexpr char kPython[] = "/usr/bin/python3";

// Makes a single-quoted Python literal by escaping quotes and backslashes: it's becomes 'it\'s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// The option flags are baked in as True or False literals, so each generated program behaves one
// fixed way.
std::string MainScript(const FakeReleaseOptions& options) {
  std::ostringstream script;
  script << "import json, os, sys\n"
         << "VERSION = " << Quoted(options.version) << "\n"
         << "TITLE = " << Quoted(options.title) << "\n"
         << "args = sys.argv[1:]\n"
         << "if '--version' in args:\n"
         << "    if " << (options.failsVersion ? "True" : "False") << ":\n"
         << "        sys.exit('ERROR: this copy is broken')\n"
         << "    if " << (options.failsThroughLink ? "True" : "False")
         << " and os.path.basename(sys.argv[0]) == 'yt-dlp':\n"
         << "        sys.exit('ERROR: this copy breaks where it is installed')\n"
         << "    print(VERSION)\n"
         << "    sys.exit(0)\n"
         << "if '-J' in args:\n"
         << "    print(json.dumps({'title': TITLE, 'url': 'http://127.0.0.1:9/video.mp4', 'protocol': 'http',\n"
         << "                      'webpage_url': args[-1]}))\n"
         << "    sys.exit(0)\n"
         << "sys.exit('ERROR: nothing to do')\n";
  return script.str();
}

}  // namespace

std::string MakeFakeRelease(const FakeReleaseOptions& options) {
  // The counter and the process id make each build folder unique, even when several builds run in
  // one process or in parallel processes.
  static std::atomic<int> count{0};
  const Path folder = TempDirectory() + "fake-release-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
  const Path source = folder + "/source";
  if (!MakeDirectories(source)) return std::string();
  std::ofstream(source + "/__main__.py") << MainScript(options);
  if (options.padding > 0) {
    // Seeding with the padding size makes the filler the same for the same size, so two releases
    // of equal options have equal bytes.
    std::mt19937_64 random(options.padding);
    std::string filler(options.padding, '\0');
    for (char& byte : filler) byte = static_cast<char>(random());
    std::ofstream(source + "/filler.bin", std::ios::binary) << filler;
  }
  const Path archive = folder + "/yt-dlp";
  RunLimits limits;
  limits.timeLimitMs = 60000;
  const RunResult made =
      RunExtractor({kPython, "-m", "zipapp", source, "-o", archive, "-p", kPython}, limits);
  // The archive is read before the folder is removed, and the build's exit status is checked only
  // afterwards, so the folder goes away on failure too.
  const Bytes bytes = ReadWholeFile(archive);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (made.status != RunStatus::kExited || made.exitCode != 0) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

// The release's hash stands on the line named "yt-dlp", so the reader must select it by name and
// not by position.
std::string SumsOf(const std::string& release) {
  return "0000000000000000000000000000000000000000000000000000000000000000  yt-dlp.exe\n" + Sha256Hex(release) +
         "  yt-dlp\n";
}

ReleaseMirror::ReleaseMirror(std::string release, std::string sums)
    : release_(std::move(release)),
      sums_(std::move(sums)),
      server_([this](const TestHttpServer::Request& request) { return Serve(request); }) {}

std::string ReleaseMirror::base() const { return server_.base() + "/download/"; }

void ReleaseMirror::SetFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}

void ReleaseMirror::SetBytesPerSecond(std::uint64_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = rate;
}

void ReleaseMirror::SetRelease(std::string release, std::string sums) {
  std::lock_guard<std::mutex> lock(mutex_);
  release_ = std::move(release);
  sums_ = std::move(sums);
}

bool ReleaseMirror::WaitForReleaseRequests(int count, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (releaseRequests_.load() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TestHttpServer::Reply ReleaseMirror::Serve(const TestHttpServer::Request& request) {
  using Reply = TestHttpServer::Reply;
  std::lock_guard<std::mutex> lock(mutex_);
  // Counters rise before any fault is applied, so requests that a fault refuses are still counted.
  const bool sums = request.target == "/download/SHA2-256SUMS";
  const bool release = request.target == "/download/yt-dlp";
  if (sums) ++sumsRequests_;
  if (release) ++releaseRequests_;
  if (fault_ == Fault::kDown) return {HttpAnswer(503, "Service Unavailable", "", "down")};
  if (sums) {
    // Lists the hash of different bytes, so a download that succeeds must then fail its checksum.
    if (fault_ == Fault::kWrongSums) return {HttpAnswer(200, "OK", "", SumsOf(release_ + "x"))};
    return {HttpAnswer(200, "OK", "", sums_)};
  }
  if (!release) return {HttpAnswer(404, "Not Found", "", "no such file")};
  // Sends nothing and keeps the connection open, for tests of time limits.
  if (fault_ == Fault::kSilent) return {"", 0, Reply::End::kHold};
  Reply reply{HttpAnswer(200, "OK", "", release_)};
  if (fault_ == Fault::kCutOff) {
    // Drops half the release's length from the end of the whole reply and resets the connection: a
    // 1000-byte release loses its last 500 bytes, so the body arrives short.
    reply.bytes.resize(reply.bytes.size() - release_.size() / 2);
    reply.end = Reply::End::kReset;
  }
  reply.bytesPerSecond = rate_;
  return reply;
}
