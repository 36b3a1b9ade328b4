/*
 * Checks where HeadEnd puts the end of complete, partial and lax heads, that ReadRequestHead keeps
 * the request line and fields as sent, and that it refuses each malformed shape.
 */
#include "service/request_head.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadEnd, FindsTheEmptyLineThatClosesTheHead) {
  // Each end counts the bytes up to and including the empty line: 16 for the request line with CR
  // LF, 9 for the Host line and 2 for the empty line give 27.
  const struct {
    const char* name;
    std::string received;
    std::size_t end;
  } rows[] = {
      {"crlf", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 27},
      {"bare line feeds", "GET / HTTP/1.1\nHost: a\n\n", 24},
      {"bytes after the head", "GET / HTTP/1.1\r\n\r\nrest", 18},
      {"not yet", "GET / HTTP/1.1\r\nHost: a\r\n", std::string::npos},
      {"half of the end", "GET / HTTP/1.1\r\nHost: a\r\n\r", std::string::npos},
      {"nothing", "", std::string::npos},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HeadEnd(row.received), row.end);
  }
}

TEST(ReadRequestHead, ReadsTheRequestLineAndTheFields) {
  const std::optional<RequestHead> head = ReadRequestHead(
      "GET /parse.php?kw=%41 HTTP/1.1\r\nHost: 127.0.0.1:47615\r\nX-Thing:  spaced value \t\r\nhost: twice\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->method, "GET");
  EXPECT_EQ(head->target, "/parse.php?kw=%41");
  EXPECT_EQ(head->version, "HTTP/1.1");
  ASSERT_NE(head->Field("host"), nullptr);
  EXPECT_EQ(*head->Field("host"), "127.0.0.1:47615");
  // Field gives the first of the two host fields while Count sees both, and the lookup name "host"
  // matches the "Host" as sent.
  EXPECT_EQ(head->Count("host"), 2u);
  // The spaces after the colon and the trailing space and tab are trimmed; the blank inside the
  // value stays.
  EXPECT_EQ(*head->Field("x-thing"), "spaced value");
  EXPECT_EQ(head->Field("origin"), nullptr);
}

TEST(ReadRequestHead, RefusesWhatIsNotARequestHead) {
  const struct {
    const char* name;
    std::string head;
  } rows[] = {
      {"no version", "GET /\r\n\r\n"},
      {"other version", "GET / HTTP/2.0\r\n\r\n"},
      {"double blank", "GET  / HTTP/1.1\r\n\r\n"},
      {"absolute target", "GET http://a/ HTTP/1.1\r\n\r\n"},
      {"no colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n"},
      {"empty name", "GET / HTTP/1.1\r\n: a\r\n\r\n"},
      {"blank in the name", "GET / HTTP/1.1\r\nHo st: a\r\n\r\n"},
      {"folded line", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n"},
      {"control byte", std::string("GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n", 29)},
      {"lone carriage return", "GET / HTTP/1.1\r\nHost: a\rX: b\r\n\r\n"},
      {"no empty line", "GET / HTTP/1.1\r\nHost: a\r\n"},
      {"empty", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(ReadRequestHead(row.head));
  }
}

}  // namespace
