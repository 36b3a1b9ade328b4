/*
 * Checks that PrepareLogin makes a file only for the program's own browser when the site has
 * cookies, and passes other browsers on by name. It also checks that an unwritable cookie gives a
 * reason without its value, and that the file is removed with the login.
 */
#include "login/login_access.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/test_folder.h"

namespace {

TEST(PrepareLogin, CarriesWhatTheSourceGives) {
  // The first cookie belongs to example.com; the second belongs to another site and must never
  // reach the file. Both are session cookies (expiry 0), so the time 1000 used below drops
  // neither.
  const std::vector<BrowserCookie> store = {
      {".example.com", "/", true, true, 0, "sid", "member"},
      {".other.com", "/", false, false, 0, "sid", "stranger"},
  };
  struct Row {
    const char* name;
    const char* source;
    const char* address;
    bool browserHasCookies;
    bool fileExpected;
    const char* fromBrowser;
  };
  const Row rows[] = {
      {"the own browser, a site with a login", "polvane", "https://www.example.com/v/1", true, true, ""},
      {"the own browser, a site without one", "polvane", "https://www.third.com/v/1", true, false, ""},
      {"the own browser never used", "polvane", "https://www.example.com/v/1", false, false, ""},
      {"an address without a host", "polvane", "www.example.com/v/1", true, false, ""},
      {"firefox", "firefox", "https://www.example.com/v/1", true, false, "firefox"},
      {"edge", "edge", "https://www.example.com/v/1", true, false, "edge"},
      {"no login", "none", "https://www.example.com/v/1", true, false, ""},
      {"a source the program does not know", "netscape", "https://www.example.com/v/1", true, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder base("login");
    const PreparedLogin login =
        PrepareLogin(row.source, row.address, row.browserHasCookies ? &store : nullptr, 1000, base.In("run"));
    EXPECT_EQ(login.file != nullptr, row.fileExpected);
    EXPECT_EQ(login.access.cookiesFromBrowser, row.fromBrowser);
    EXPECT_TRUE(login.access.proxy.empty());
    // No row is an error: an empty store, a site without cookies or an unknown source each give an
    // empty login, not a problem.
    EXPECT_TRUE(login.problem.empty()) << login.problem;
    if (!row.fileExpected) {
      EXPECT_TRUE(login.access.cookieFile.empty());
      continue;
    }
    ASSERT_EQ(login.access.cookieFile, login.file->path());
    const std::string text = Content(login.access.cookieFile);
    EXPECT_NE(text.find("member"), std::string::npos);
    EXPECT_EQ(text.find("stranger"), std::string::npos);
  }
}

TEST(PrepareLogin, ACookieThatCannotBeWrittenSendsNoLoginAndSaysWhy) {
  // The line end in the value makes NetscapeCookieText fail, so no file is ever written.
  const std::vector<BrowserCookie> store = {{".example.com", "/", false, false, 0, "sid", "a\nb"}};
  TestFolder base("login");
  const PreparedLogin login = PrepareLogin("polvane", "https://example.com/", &store, 0, base.In("run"));
  EXPECT_TRUE(login.access.empty());
  EXPECT_EQ(login.file, nullptr);
  EXPECT_FALSE(login.problem.empty());
  EXPECT_EQ(login.problem.find("a\nb"), std::string::npos);
}

TEST(PrepareLogin, TheFileGoesWithTheLogin) {
  const std::vector<BrowserCookie> store = {{"example.com", "/", false, false, 0, "sid", "1"}};
  TestFolder base("login");
  std::string path;
  {
    const PreparedLogin login = PrepareLogin("polvane", "http://example.com/", &store, 0, base.In("run"));
    path = login.access.cookieFile;
    ASSERT_TRUE(FileExists(path));
  }
  // The file was unlinked when the PreparedLogin holding it went out of scope.
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
