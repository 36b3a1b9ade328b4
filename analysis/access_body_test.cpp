/*
 * Checks that access bodies round-trip and that malformed bodies are refused. Cookie files are
 * written into a test folder and read back, and error messages must name the file. FetchAnswerPage
 * is checked against a FakeService in three cases: without access it sends a plain GET, with
 * access it sends a POST whose body holds the login and whose target stays the same, and with an
 * unreadable cookie file it sends nothing.
 */
#include "analysis/access_body.h"

#include <gtest/gtest.h>

#include "analysis/answer_page.h"
#include "analysis/fake_service.h"
#include "testing/test_folder.h"

namespace {

// The values hold '&', '=', '%', ';', a space and bytes outside ASCII, so every one of them must
// survive encoding and decoding.
const char kCookieFile[] =
    "# Netscape HTTP Cookie File\n"
    "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\tsession=x\t a&b=c%d;e\n"
    "cdn.example.com\tFALSE\t/v\tTRUE\t1767225600\tid\t\xe4\xb8\xad\n";

TEST(AccessBody, CarriesEachFieldAndReadsItBack) {
  struct Row {
    const char* name;
    CarriedAccess carried;
    std::string body;
  };
  const Row rows[] = {
      {"nothing", {}, ""},
      {"a browser alone", {"", "firefox:default-release", ""}, "browser=firefox%3Adefault-release"},
      {"a proxy alone", {"", "", "socks5h://u:p@127.0.0.1:1080"}, "proxy=socks5h%3A%2F%2Fu%3Ap%40127.0.0.1%3A1080"},
      {"all three", {"a=b&c", "chrome", "http://h:1"}, "cookies=a%3Db%26c&browser=chrome&proxy=http%3A%2F%2Fh%3A1"},
      {"a whole cookie file", {kCookieFile, "", ""}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string body = AccessBody(row.carried);
    // The expected body is compared only when a row gives one or carries nothing. The whole-file
    // row leaves it empty and is checked by reading the body back.
    if (!row.body.empty() || row.carried.empty()) {
      EXPECT_EQ(body, row.body);
    }
    // For the "nothing" row the empty body must read back as an empty CarriedAccess, not fail.
    const std::optional<CarriedAccess> read = ReadAccessBody(body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cookies, row.carried.cookies);
    EXPECT_EQ(read->browser, row.carried.browser);
    EXPECT_EQ(read->proxy, row.carried.proxy);
  }
}

TEST(AccessBody, RefusesWhatItNeverWrites) {
  struct Row {
    const char* name;
    std::string body;
  };
  // Each body breaks one rule. "too long" is otherwise well formed but is kAccessBodyLimit + 8
  // bytes long.
  const Row rows[] = {
      {"an unknown key", "cookies=a&user=b"},
      {"a key given twice", "browser=a&browser=b"},
      {"a key without a value", "cookies"},
      {"a bare byte that needs encoding", "cookies=a b"},
      {"a broken escape", "cookies=%4"},
      {"too long", "cookies=" + std::string(kAccessBodyLimit, 'a')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(ReadAccessBody(row.body));
  }
}

TEST(AccessBody, ReadsTheCookieFileAndSaysWhyItCannot) {
  TestFolder folder("access");
  const AnalysisAccess given{folder.Put("cookies.txt", kCookieFile), "brave", "https://p:8080"};
  std::string error;
  std::optional<CarriedAccess> carried = CarryAccess(given, error);
  ASSERT_TRUE(carried) << error;
  EXPECT_EQ(carried->cookies, kCookieFile);
  EXPECT_EQ(carried->browser, "brave");
  EXPECT_EQ(carried->proxy, "https://p:8080");

  // The same error string is reused, so each check only passes if the new message names the new
  // file.
  const std::string missing = folder.In("missing.txt");
  EXPECT_FALSE(CarryAccess(AnalysisAccess{missing, "", ""}, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  // One byte over the limit is enough to be refused.
  const std::string large = folder.Put("large.txt", std::string(kCookieTextLimit + 1, '#'));
  EXPECT_FALSE(CarryAccess(AnalysisAccess{large, "", ""}, error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

TEST(FetchAnswerPage, WithoutAccessStaysAPlainGet) {
  FakeService service;
  service.SetPage("x");
  EXPECT_EQ(FetchAnswerPage("ab", service.queryPrefix(), 5), "x");
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].method, "GET");
  EXPECT_EQ(service.requests()[0].body, "");
}

TEST(FetchAnswerPage, CarriesTheAccessInAPostBody) {
  TestFolder folder("access");
  FakeService service;
  service.SetPage("x");
  const AnalysisAccess access{folder.Put("cookies.txt", kCookieFile), "firefox", ""};
  EXPECT_EQ(FetchAnswerPage("ab", service.queryPrefix(), 5, nullptr, access), "x");
  ASSERT_EQ(service.requests().size(), 1u);
  const TestHttpServer::Request request = service.requests()[0];
  EXPECT_EQ(request.method, "POST") << request.raw;
  // The target is the same one a GET would use ("ab" as %61%62), so the cookie text can only be in
  // the body.
  EXPECT_EQ(request.target, "/parse.php?flag=&format=&kw=%61%62");
  const std::optional<CarriedAccess> carried = ReadAccessBody(request.body);
  ASSERT_TRUE(carried) << request.body;
  EXPECT_EQ(carried->cookies, kCookieFile);
  EXPECT_EQ(carried->browser, "firefox");
  // The login is in the body alone.
  EXPECT_EQ(request.target.find("session"), std::string::npos);
}

TEST(FetchAnswerPage, AnUnreadableCookieFileAsksNothing) {
  FakeService service;
  std::string error;
  // CarryAccess fails before the fetch, so the result is empty, the error names the path, and the
  // service receives no request.
  EXPECT_EQ(FetchAnswerPage("ab", service.queryPrefix(), 5, &error, AnalysisAccess{"/nonexistent/c.txt", "", ""}), "");
  EXPECT_NE(error.find("/nonexistent/c.txt"), std::string::npos) << error;
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
