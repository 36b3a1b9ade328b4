/*
 * Collects the headers the queue needs from the lines of an answer's head, starting over at each
 * status line. It then checks a status and its Content-Range against the first byte asked for.
 */
#include "queue/answer_head.h"

#include <cstdio>
#include <cstdlib>

#include "text/text_search.h"

namespace {

// True when `line` is the header `name` (any case) followed by its colon.
bool IsHeader(std::string_view line, std::size_t colon, std::string_view name) {
  // The colon must sit right after the name, which rejects longer names such as "Content-Typed".
  return colon == name.size() && FragmentAt(line, 0, name, true);
}

}  // namespace

void TakeAnswerHeadLine(AnswerHead& head, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // Resetting here drops what a redirect's head left before the final answer.
    head = AnswerHead();
    return;
  }
  const std::size_t colon = line.find(':');
  // Lines without a colon, such as the blank "\r\n" that ends a head, change nothing.
  if (colon == std::string_view::npos) return;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
    value.remove_suffix(1);
  }
  if (IsHeader(line, colon, "content-range")) head.contentRange = std::string(value);
  if (IsHeader(line, colon, "content-type")) head.contentType = std::string(value);
  if (IsHeader(line, colon, "etag")) head.etag = std::string(value);
  if (IsHeader(line, colon, "last-modified")) head.lastModified = std::string(value);
  if (IsHeader(line, colon, "content-length")) {
    // strtoll stops at the first non-digit, and a value without digits gives 0.
    head.contentLength = std::strtoll(std::string(value).c_str(), nullptr, 10);
  }
}

AnswerCheck CheckAnswerHead(long status, const AnswerHead& head, std::int64_t asked) {
  AnswerCheck check;
  // Any status other than 206, success or not, is taken as the whole file, with Content-Length as
  // its total.
  if (status != 206) {
    check.fit = AnswerFit::kWhole;
    check.total = head.contentLength;
    return check;
  }
  long long first = -1, last = -1, total = -1;
  const char* range = head.contentRange.c_str();
  const bool known = std::sscanf(range, "bytes %lld-%lld/%lld", &first, &last, &total) == 3;
  const bool any = known || std::sscanf(range, "bytes %lld-%lld/*", &first, &last) == 2;
  // A range that starts at any byte other than the one asked for, such as "bytes 0-199/300" for
  // 100, gives kWrongRange with total -1.
  if (!any || first != asked) {
    check.fit = AnswerFit::kWrongRange;
    return check;
  }
  check.fit = AnswerFit::kRange;
  check.total = known ? total : -1;
  return check;
}
