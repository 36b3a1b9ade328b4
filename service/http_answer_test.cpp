/*
 * Checks the status line, the fixed fields, Content-Length, and that the body follows the blank
 * line.
 */
#include "service/http_answer.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpResponse, CarriesTheFieldsThatKeepABrowserFromRunningTheAnswer) {
  const std::string response = HttpResponse(200, "<html>x</html>");
  EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  for (const char* field : {"Content-Type: text/html; charset=GBK\r\n", "Content-Security-Policy: default-src 'none'\r\n",
                            "X-Content-Type-Options: nosniff\r\n", "Connection: close\r\n",
                            "Content-Length: 14\r\n"}) {
    EXPECT_NE(response.find(field), std::string::npos) << field;
  }
  // 18 bytes: the four of the closing CRLF pair plus the 14 of the body, matching "Content-Length:
  // 14".
  EXPECT_EQ(response.substr(response.size() - 18), "\r\n\r\n<html>x</html>");
}

TEST(HttpResponse, NamesTheRefusal) {
  EXPECT_EQ(HttpResponse(421, "").rfind("HTTP/1.1 421 Misdirected Request\r\n", 0), 0u);
  EXPECT_NE(HttpResponse(401, "").find("WWW-Authenticate: Bearer\r\n"), std::string::npos);
  // Only a 401 carries the challenge field.
  EXPECT_EQ(HttpResponse(200, "").find("WWW-Authenticate"), std::string::npos);
}

}  // namespace
