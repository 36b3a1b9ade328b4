/*
 * Tests the head reader by feeding header lines through HeadOf and comparing the fields it keeps.
 * It then tests CheckAnswerHead on a table of statuses, Content-Range values and asked starts.
 */
#include "queue/answer_head.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

AnswerHead HeadOf(const std::vector<std::string_view>& lines) {
  AnswerHead head;
  // Lines are fed in order, so a later status line resets what earlier ones set.
  for (std::string_view line : lines) TakeAnswerHeadLine(head, line);
  return head;
}

TEST(AnswerHead, ReadsTheValuesOfTheLastAnswer) {
  struct Row {
    const char* name;
    std::vector<std::string_view> lines;
    std::string contentRange;
    std::string contentType;
    std::int64_t contentLength;
  };
  // The "any case" row has no status line, so it starts from the default head. In the redirect row
  // the 302's Content-Length 12 is dropped and the 200 sends none, which leaves -1.
  const std::vector<Row> rows = {
      {"none", {"HTTP/1.1 200 OK\r\n", "\r\n"}, "", "", -1},
      {"all three",
       {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-99/300\r\n", "Content-Type: video/mp4\r\n",
        "Content-Length: 100\r\n", "\r\n"},
       "bytes 0-99/300", "video/mp4", 100},
      {"any case, blanks trimmed", {"content-TYPE:\t video/webm \r\n", "CONTENT-LENGTH:   7\r\n"}, "", "video/webm", 7},
      {"a name that only begins alike", {"Content-Typed: x\r\n", "X-Content-Length: 5\r\n"}, "", "", -1},
      {"a redirect's head is forgotten",
       {"HTTP/1.1 302 Found\r\n", "Content-Length: 12\r\n", "Content-Type: text/html\r\n", "\r\n",
        "HTTP/1.1 200 OK\r\n", "Content-Type: video/mp4\r\n"},
       "", "video/mp4", -1},
      {"a line without colon", {"garbage\r\n"}, "", "", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AnswerHead head = HeadOf(row.lines);
    EXPECT_EQ(head.contentRange, row.contentRange);
    EXPECT_EQ(head.contentType, row.contentType);
    EXPECT_EQ(head.contentLength, row.contentLength);
  }
}

TEST(AnswerHead, ReadsTheValidators) {
  const AnswerHead head = HeadOf({"HTTP/1.1 302 Found\r\n", "ETag: \"old\"\r\n", "HTTP/1.1 200 OK\r\n",
                                  "etag:  W/\"v1\" \r\n", "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n"});
  EXPECT_EQ(head.etag, "W/\"v1\"");
  EXPECT_EQ(head.lastModified, "Wed, 21 Oct 2015 07:28:00 GMT");
  // "ETagX" is a different header, so etag stays empty.
  EXPECT_EQ(HeadOf({"HTTP/1.1 200 OK\r\n", "ETagX: 1\r\n"}).etag, "");
}

TEST(AnswerHead, ChecksTheAnswerAgainstTheAskedRange) {
  struct Row {
    const char* name;
    long status;
    std::string contentRange;
    std::int64_t contentLength;
    std::int64_t asked;
    AnswerFit fit;
    std::int64_t total;
  };
  // Rows that end in kWrongRange keep total -1 even when Content-Length is set. A 200 ignores its
  // Content-Range and takes its total from Content-Length.
  const std::vector<Row> rows = {
      {"the asked range with its total", 206, "bytes 100-199/300", 100, 100, AnswerFit::kRange, 300},
      {"the asked range, total unknown", 206, "bytes 100-199/*", 100, 100, AnswerFit::kRange, -1},
      {"another start", 206, "bytes 0-199/300", 200, 100, AnswerFit::kWrongRange, -1},
      {"no Content-Range", 206, "", 100, 0, AnswerFit::kWrongRange, -1},
      {"an unreadable Content-Range", 206, "items 0-1/2", 100, 0, AnswerFit::kWrongRange, -1},
      {"the whole file with its length", 200, "", 300, 100, AnswerFit::kWhole, 300},
      {"the whole file, length unknown", 200, "", -1, 0, AnswerFit::kWhole, -1},
      {"a range header on a 200 counts for nothing", 200, "bytes 100-199/300", 300, 100, AnswerFit::kWhole, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerHead head;
    head.contentRange = row.contentRange;
    head.contentLength = row.contentLength;
    const AnswerCheck check = CheckAnswerHead(row.status, head, row.asked);
    EXPECT_EQ(check.fit, row.fit);
    EXPECT_EQ(check.total, row.total);
  }
}

}  // namespace
