// What the download queue reads from the head of an answer, and whether the
// answer is the part of the file that was asked for. Plain text work, no
// network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The header values of one answer that the queue looks at.
struct AnswerHead {
  std::string contentRange;        // "bytes 0-99/300", or empty
  std::string contentType;         // "video/mp4", or empty
  std::int64_t contentLength = -1;  // -1 when the answer names none
  std::string etag;                // the ETag as sent, quotes included, or empty
  std::string lastModified;        // or empty
};

// Takes one header line as the HTTP client hands it ("Name: value\r\n", any
// case in the name). A status line ("HTTP/...") starts a new head: what an
// earlier answer (a redirect) left is forgotten. Other lines are ignored.
void TakeAnswerHeadLine(AnswerHead& head, std::string_view line);

enum class AnswerFit {
  kRange,       // 206 with the asked range: bytes from `asked` on
  kWhole,       // any other success: the whole file from its first byte
  kWrongRange,  // 206 that starts elsewhere, or an unreadable Content-Range
};

struct AnswerCheck {
  AnswerFit fit = AnswerFit::kWhole;
  // The file's size the answer names: the "/N" of a range answer, the
  // Content-Length of a whole one; -1 when unknown.
  std::int64_t total = -1;
};

// Checks the answer of status `status` and head `head` to a request for the
// bytes from `asked` on.
AnswerCheck CheckAnswerHead(long status, const AnswerHead& head, std::int64_t asked);
