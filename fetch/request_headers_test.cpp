/*
 * Table tests for the request header rules: completion with default lines, the user agent,
 * response cookie text and the client's line list. Expected strings are written out in full. The
 * default Accept line is copied here instead of being taken from the code under test.
 */
#include "fetch/request_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of the Accept line the code appends, so a change on either side shows up as a failure.
const std::string kAcceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, "
    "application/vnd.ms-powerpoint, application/msword, */*\r\n";
const std::string kAddress = "http://hosta/v?id=7";
const std::string kReferer = "Referer: http://hosta/v?id=7\r\n";
const std::string kLanguage = "Accept-Language: zh-cn\r\n";

struct CompletionCase {
  std::string headers;
  std::string method;
  std::size_t postDataSize;
  std::string cookies;
  std::string expected;
};

TEST(RequestHeaders, CompletesWithDefaultLines) {
  // In the marker cases, removing "RefererNo" from "X-A: 1\r\nRefererNo\r\n" leaves an empty line,
  // "X-A: 1\r\n\r\n". When the marker appears twice, one copy stays in place. No Referer line is
  // added in either case. The POST cases show that a zero-size body, a GET with a body and a
  // lower-case "post" all go without Content lines. A cookie string of blanks still yields a
  // Cookie line, and an existing Cookie header does not stop a second one.
  const CompletionCase cases[] = {
      {"", "GET", 0, "", kAcceptLine + kReferer + kLanguage},
      // "Accept" is found inside "Accept-Language".
      {"Accept-Language: en\r\n", "GET", 0, "", "Accept-Language: en\r\n" + kReferer},
      {"referer: x\r\n", "GET", 0, "", "referer: x\r\n" + kAcceptLine + kLanguage},
      {"REFERER: x\r\n", "GET", 0, "", "REFERER: x\r\n" + kAcceptLine + kLanguage},
      {"X-A: 1\r\nRefererNo\r\n", "GET", 0, "", "X-A: 1\r\n\r\n" + kAcceptLine + kLanguage},
      {"RefererNoRefererNo", "GET", 0, "", "RefererNo" + kAcceptLine + kLanguage},
      // Found ignoring case, but only the exact marker is removed.
      {"REFERERNO\r\n", "GET", 0, "", "REFERERNO\r\n" + kAcceptLine + kLanguage},
      {"X-A: 1", "GET", 0, "", "X-A: 1" + kAcceptLine + kReferer + kLanguage},
      {"", "POST", 0, "", kAcceptLine + kReferer + kLanguage},
      {"", "POST", 7, "",
       kAcceptLine + kReferer + kLanguage +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"},
      {"content-length: 7\r\n", "POST", 7, "",
       "content-length: 7\r\n" + kAcceptLine + kReferer + kLanguage +
           "Content-Type: application/x-www-form-urlencoded\r\n"},
      {"Content-Type: text/plain\r\n", "POST", 12, "",
       "Content-Type: text/plain\r\n" + kAcceptLine + kReferer + kLanguage + "Content-Length: 12\r\n"},
      {"", "GET", 7, "", kAcceptLine + kReferer + kLanguage},
      {"", "post", 7, "", kAcceptLine + kReferer + kLanguage},
      {"", "GET", 0, "a=1; b=2", kAcceptLine + kReferer + kLanguage + "Cookie: a=1; b=2\r\n\r\n"},
      {"", "POST", 0, "   ", kAcceptLine + kReferer + kLanguage + "Cookie:    \r\n\r\n"},
      {"Cookie: z=9\r\n", "GET", 0, "a=1",
       "Cookie: z=9\r\n" + kAcceptLine + kReferer + kLanguage + "Cookie: a=1\r\n\r\n"},
  };
  for (const CompletionCase& c : cases) {
    EXPECT_EQ(CompleteRequestHeaders(c.headers, kAddress, c.method, c.postDataSize, c.cookies),
              c.expected)
        << "headers: " << c.headers << " method: " << c.method << " body: " << c.postDataSize
        << " cookies: " << c.cookies;
  }
}

TEST(RequestHeaders, UserAgentComesFromTheHeaderText) {
  // The text after "User-Agent:" is trimmed. Without a following "\r\n" it is empty, and an empty
  // value does not fall back to the default.
  const std::pair<std::string, std::string> cases[] = {
      {"", std::string(kDefaultUserAgent)},
      {"X-A: 1\r\n", std::string(kDefaultUserAgent)},
      {"User-Agent: Mine/1.0\r\n", "Mine/1.0"},
      {"X-A: 1\r\nuser-agent:   Mine 2  \r\nX-B: 2\r\n", "Mine 2"},
      {"X-A: 1\r\nUser-Agent: Mine", ""},
      {"User-Agent:\r\n", ""},
  };
  for (const auto& [headers, agent] : cases) {
    EXPECT_EQ(UserAgentOf(headers), agent) << headers;
  }
}

TEST(RequestHeaders, GathersResponseCookies) {
  // "Set-Cookie:a=1" has no blank after the colon, so it is not found. In "X-Set-Cookie: q=1; y"
  // the 12 bytes removed are "X-Set-Cookie", which leaves ": q=1". Lines ended by a bare LF, and a
  // 3000-byte line, are read whole.
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\n\r\n", "a=1;b=2;"},
      // Without ";" the text before it is empty.
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n", ";"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie:a=1; x\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nset-cookie: a=1; x\r\nSET-COOKIE: a=2; y\r\n\r\n", "a=1;a=2;"},
      // The first 12 bytes go, whatever they are.
      {"HTTP/1.1 200 OK\r\nX-Set-Cookie: q=1; y\r\n\r\n", ": q=1;"},
      {"Set-Cookie: a=1; p\nSet-Cookie: b=2; q\n", "a=1;b=2;"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: " + std::string(3000, 'v') + "=1; p\r\n\r\n",
       std::string(3000, 'v') + "=1;"},
  };
  for (const auto& [headers, cookies] : cases) {
    EXPECT_EQ(ResponseCookieText(headers), cookies) << headers;
  }
}

TEST(RequestHeaders, HandsTheClientItsLines) {
  struct Row {
    const char* name;
    std::string text;
    bool post;
    std::vector<std::string> lines;
  };
  // Every row ends with "Expect:". "Accept:" is added unless some line starts with "Accept" and a
  // colon, and "Content-Type:" appears only for a POST that has none of its own.
  const std::vector<Row> rows = {
      {"nothing: the client's defaults off", "", false, {"Accept:", "Expect:"}},
      {"a POST also keeps the form type off", "", true, {"Accept:", "Content-Type:", "Expect:"}},
      {"lines split at LF, one CR dropped", "A: 1\r\nB: 2\nC: 3", false, {"A: 1", "B: 2", "C: 3", "Accept:", "Expect:"}},
      {"empty lines left out", "\r\n\nA: 1\r\n\r\n", false, {"A: 1", "Accept:", "Expect:"}},
      {"an empty value is sent empty", "X-Empty:   \r\n", false, {"X-Empty;", "Accept:", "Expect:"}},
      {"an Accept of its own, any case", "accept: */*\r\n", false, {"accept: */*", "Expect:"}},
      {"Accept-Language is not Accept", "Accept-Language: en\r\n", false,
       {"Accept-Language: en", "Accept:", "Expect:"}},
      {"a Content-Type of its own", "Content-Type: text/plain\r\n", true,
       {"Content-Type: text/plain", "Accept:", "Expect:"}},
      {"a line without colon goes as it is", "garbage\r\n", false, {"garbage", "Accept:", "Expect:"}},
  };
  for (const Row& row : rows) {
    // Names the failing row, since all rows share one EXPECT.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClientHeaderLines(row.text, row.post), row.lines);
  }
}

}  // namespace
