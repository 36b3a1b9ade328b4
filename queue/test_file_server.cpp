/*
 * Serves files over HTTP for download tests, on top of TestHttpServer. Files are registered by
 * percent-decoded path; any other "/pattern/<size>" path is served as generated bytes. Answer
 * counts each request and records its cookies under mutex_, copies the file's settings, then
 * builds the reply outside the lock. The reply applies planned failures, Referer and User-Agent
 * checks, status, redirect, Range and If-Range handling, and planned drops or holds. The counting
 * methods read the same per-file state under mutex_.
 */
#include "queue/test_file_server.h"

#include <cstdlib>

#include "text/ascii.h"
#include "text/percent_encoding.h"

namespace {

struct Asked {
  bool present = false;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

// "bytes=A-B" or "bytes=A-" of a file of `size` bytes; not present when
// missing or unsatisfiable.
Asked ParseRange(const std::string& value, std::uint64_t size) {
  Asked asked;
  unsigned long long first = 0, last = 0;
  // "bytes=5-" fails the two-number form and is caught by the open-ended one. A suffix form such
  // as "bytes=-5" matches neither, so the whole file is sent.
  if (std::sscanf(value.c_str(), "bytes=%llu-%llu", &first, &last) == 2) {
  } else if (std::sscanf(value.c_str(), "bytes=%llu-", &first) == 1) {
    last = size == 0 ? 0 : size - 1;
  } else {
    return asked;
  }
  // A start at or past the end (always the case for an empty file) gives no range, so the reply is
  // a plain 200.
  if (first >= size) return asked;
  asked.present = true;
  asked.first = first;
  // The end is clipped: for 100 bytes, "bytes=90-200" gives 90..99.
  asked.last = std::min<std::uint64_t>(last, size - 1);
  return asked;
}

}  // namespace

std::string RequestHeader(const TestHttpServer::Request& request, std::string_view name) {
  // The head keeps the CRLF that ends the last header line, so every header value ends at a CRLF.
  const std::string head = request.raw.substr(0, request.raw.find("\r\n\r\n") + 2);
  const std::string lower = AsciiLowerText(head);
  // The leading CRLF skips the request line and matches names only at a line start. Lowering keeps
  // the length, so positions found in `lower` are valid in `head`.
  const std::string key = "\r\n" + AsciiLowerText(name) + ":";
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return std::string();
  std::size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string DistinctBytes(std::size_t size) {
  // Each byte is the low byte of a 32-bit state that is shifted and xored anew, so a given size
  // always yields the same bytes.
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

FileServer::FileServer(std::uint64_t patternBytesPerSecond)
    : patternBytesPerSecond_(patternBytesPerSecond),
      server_(std::make_unique<TestHttpServer>([this](const TestHttpServer::Request& request) {
        // The handler shares files_ with the counting methods, which is why both go through
        // mutex_.
        return Answer(request);
      })) {}

std::string FileServer::Add(const std::string& path, ServedFile file) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the settings are replaced, so re-adding a path keeps its counters and cookies.
  files_[PercentDecode(path)].file = std::move(file);
  return server_->base() + path;
}

std::string FileServer::Content(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ServedFile& file = files_.at(PercentDecode(path)).file;
  return file.body.empty() ? PatternBytes(file.patternSize) : file.body;
}

int FileServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(PercentDecode(path));
  return found == files_.end() ? 0 : found->second.requests;
}

int FileServer::RangeRequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(PercentDecode(path));
  return found == files_.end() ? 0 : found->second.rangeRequests;
}

std::vector<std::string> FileServer::CookiesReceived(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(PercentDecode(path));
  return found == files_.end() ? std::vector<std::string>() : found->second.cookies;
}

TestHttpServer::Reply FileServer::Answer(const TestHttpServer::Request& request) {
  ServedFile file;
  bool drop = false;
  const std::string range = RequestHeader(request, "Range");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = files_.find(PercentDecode(request.target));
    if (found != files_.end()) {
      Served& served = found->second;
      ++served.requests;
      if (!range.empty()) ++served.rangeRequests;
      // One entry per request, empty when no Cookie header was sent.
      served.cookies.push_back(RequestHeader(request, "Cookie"));
      file = served.file;
      // With failures = 2, requests 1 and 2 get failureStatus and request 3 goes on.
      if (served.requests <= file.failures) {
        return {HttpAnswer(file.failureStatus, "Failure", "", "")};
      }
      const bool allowed = (file.referer.empty() || RequestHeader(request, "Referer") == file.referer) &&
                           (file.userAgent.empty() || RequestHeader(request, "User-Agent") == file.userAgent);
      // Only requests that would get a full 200 use up a drop, so a forbidden request spends none.
      if (allowed && file.status == 200 && served.dropped < file.drops) {
        ++served.dropped;
        drop = true;
      }
    } else if (request.target.rfind("/pattern/", 0) == 0) {
      // The size is the digits after the 9 characters of "/pattern/".
      file.patternSize = std::strtoull(request.target.c_str() + 9, nullptr, 10);
      file.contentType = "application/octet-stream";
      file.bytesPerSecond = patternBytesPerSecond_;
    } else {
      return {HttpAnswer(404, "Not Found", "", "")};
    }
  }
  // Checked again on the copy, outside the lock, to answer 403.
  if ((!file.referer.empty() && RequestHeader(request, "Referer") != file.referer) ||
      (!file.userAgent.empty() && RequestHeader(request, "User-Agent") != file.userAgent)) {
    return {HttpAnswer(403, "Forbidden", "", "")};
  }
  if (file.status != 200) return {HttpAnswer(file.status, "Status", "", "")};
  // A redirect is sent only for files whose status is 200.
  if (!file.redirectTo.empty()) return {HttpAnswer(302, "Found", "Location: " + file.redirectTo + "\r\n", "")};

  const std::uint64_t size = file.body.empty() ? file.patternSize : file.body.size();
  const std::string ifRange = RequestHeader(request, "If-Range");
  // A range is honoured when there is no If-Range, when it matches the ETag, or when the file
  // ignores If-Range.
  const bool sameFile = ifRange.empty() || ifRange == file.etag || file.ignoreIfRange;
  const Asked asked = file.honourRange && sameFile ? ParseRange(range, size) : Asked{};
  const std::uint64_t first = asked.present ? asked.first : 0;
  // For a range of 90..99 the length is 10.
  const std::uint64_t length = asked.present ? asked.last - asked.first + 1 : size;
  std::string head = asked.present ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  if (asked.present) {
    head += "Content-Range: bytes " + std::to_string(asked.first) + "-" + std::to_string(asked.last) + "/" +
            std::to_string(size) + "\r\n";
  }
  if (!file.contentType.empty()) head += "Content-Type: " + file.contentType + "\r\n";
  if (!file.etag.empty()) head += "ETag: " + file.etag + "\r\n";
  if (file.honourRange) head += "Accept-Ranges: bytes\r\n";
  // Content-Length always announces the full length, so a dropped or held reply arrives short.
  head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";

  TestHttpServer::Reply reply;
  reply.bytesPerSecond = file.bytesPerSecond;
  std::uint64_t sent = drop ? std::min(file.dropAfter, length) : length;
  if (drop) reply.end = file.dropByClosing ? TestHttpServer::Reply::End::kClose : TestHttpServer::Reply::End::kReset;
  // A hold overrides a drop's byte count and ending.
  if (file.holdAfter > 0) {
    sent = std::min(file.holdAfter, length);
    reply.end = TestHttpServer::Reply::End::kHold;
  }
  bodyBytes_ += sent;
  if (file.body.empty()) {
    reply.bytes = head;
    reply.patternBytes = sent;
    // Pattern bytes are sent from the range's start, so a range gets the matching slice.
    reply.patternOffset = first;
  } else {
    reply.bytes = head + file.body.substr(first, sent);
  }
  return reply;
}
