/*
 * Runs RowHeaderLines over a table of header blocks and compares the exact lines kept, in order,
 * labelling each row by its case.
 */
#include "queue/row_headers.h"

#include <gtest/gtest.h>

namespace {

TEST(RowHeaderLines, KeepsTheRowsLinesButNotTheTransfersOwn) {
  // In the carriage-return row, "A: 1\rB: 2" is dropped whole rather than split at the \r, so only
  // "C: 3" remains.
  const struct {
    const char* name;
    std::string headers;
    std::vector<std::string> lines;
  } rows[] = {
      {"plain", "Referer: http://a/\r\nUser-Agent: U\r\n", {"Referer: http://a/", "User-Agent: U"}},
      {"bare line feeds", "Cookie: c=1\nX: y", {"Cookie: c=1", "X: y"}},
      {"range", "Range: bytes=0-9\r\nReferer: r\r\n", {"Referer: r"}},
      {"range in other case", "rAnGe : bytes=5-\r\n", {}},
      {"if-range", "If-Range: \"x\"\r\n", {}},
      {"host", "Host: other.example\r\n", {}},
      {"content-length", "Content-Length: 5\r\n", {}},
      {"transfer-encoding", "Transfer-Encoding: chunked\r\n", {}},
      {"connection", "Connection: close\r\n", {}},
      {"lines that only look alike stay", "X-Range: 1\r\nHosted: 2\r\n", {"X-Range: 1", "Hosted: 2"}},
      {"carriage return inside", "A: 1\rB: 2\r\nC: 3\r\n", {"C: 3"}},
      {"empty lines", "\r\n\r\nA: 1\r\n", {"A: 1"}},
      {"nothing", "", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RowHeaderLines(row.headers), row.lines);
  }
}

}  // namespace
