// The program's own browser keeps a login: what a site sets in the sign-in
// window is read back for the analyses, survives the end of the session,
// and goes when it is cleared; a row's own Cookie header in the download
// window reaches only the row's host.
#include <sys/stat.h>

#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <mutex>

#include "app/download/browser_cookies.h"
#include "app/download/browser_session.h"
#include "app/download/download_window.h"
#include "app/download/sign_in_window.h"
#include "app/download/test_support.h"
#include "login/browser_cookie_store.h"
#include "testing/test_folder.h"

namespace {

// The value of the request's header `name`, any case; empty when missing.
std::string HeaderOf(const TestHttpServer::Request& request, const std::string& name) {
  std::string lower = request.raw.substr(0, request.raw.find("\r\n\r\n") + 2);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string key = "\r\n" + name + ":";
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return std::string();
  std::size_t start = at + key.size();
  while (start < lower.size() && lower[start] == ' ') ++start;
  return request.raw.substr(start, lower.find("\r\n", start) - start);
}

// A site whose root signs the visitor in with a session cookie (one that
// lasts "as long as the browser"), and which notes the Cookie header of every
// request for "/seen".
class LoginSite {
 public:
  LoginSite()
      : server_([this](const TestHttpServer::Request& request) -> TestHttpServer::Reply {
          if (request.target == "/") {
            return {HttpAnswer(200, "OK", "Content-Type: text/html\r\nSet-Cookie: session=member; Path=/; HttpOnly\r\n",
                               "<html><head><title>Signed in</title></head><body>hello</body></html>")};
          }
          if (request.target.rfind("/away", 0) == 0) {
            return {HttpAnswer(302, "Found", "Location: " + elsewhere_ + "\r\n", "")};
          }
          std::lock_guard<std::mutex> lock(mutex_);
          seen_.push_back({request.target, HeaderOf(request, "cookie")});
          return {HttpAnswer(200, "OK", "Content-Type: text/html\r\n", "<html><body>seen</body></html>")};
        }) {}

  std::string base() const { return server_.base(); }
  void SetElsewhere(std::string address) { elsewhere_ = std::move(address); }
  // The Cookie headers that requests for `target` carried, in order.
  std::vector<std::string> CookiesFor(const std::string& target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> cookies;
    for (const auto& [seenTarget, cookie] : seen_) {
      if (seenTarget == target) cookies.push_back(cookie);
    }
    return cookies;
  }

 private:
  std::string elsewhere_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> seen_;
  TestHttpServer server_;
};

std::vector<BrowserCookie> CookiesOf(DownloadSession& session) { return session.Cookies(); }

bool HasCookie(const std::vector<BrowserCookie>& cookies, const std::string& name, const std::string& value) {
  return std::any_of(cookies.begin(), cookies.end(),
                     [&](const BrowserCookie& cookie) { return cookie.name == name && cookie.value == value; });
}

class BrowserLoginTest : public DownloadTest {
 protected:
  DownloadHost Host() {
    DownloadHost host;
    host.showMessage = RecordMessages();
    host.choosePath = [this](const QString&) { return folder_.filePath(QStringLiteral("saved")); };
    host.profileFolder = QString::fromStdString(profile_.In("browser/"));
    return host;
  }

  TestFolder profile_{"profile"};
  LoginSite site_;
};

TEST_F(BrowserLoginTest, KeepsALoginAcrossSessionsUntilItIsCleared) {
  {
    BrowserDownloadSession session(Host());
    EXPECT_FALSE(HasCookie(CookiesOf(session), "session", "member"));
    // The sign-in window opens on the root of the address's site.
    QPointer<QWidget> window = session.OpenSignInWindow(site_.base() + "/watch?v=1");
    ASSERT_NE(window, nullptr);
    auto* signIn = static_cast<SignInWindow*>(window.data());
    EXPECT_EQ(signIn->browser()->url(), QUrl(QString::fromStdString(site_.base() + "/")));
    EXPECT_TRUE(WaitFor([&] { return window->windowTitle() == QStringLiteral("登录网站 - Signed in"); }));
    EXPECT_TRUE(WaitFor([&] { return HasCookie(CookiesOf(session), "session", "member"); }));
    CloseLikeTheUser(window);
    EXPECT_TRUE(WaitFor([&] { return window == nullptr; }));
  }
  struct stat status {};
  ASSERT_EQ(::stat(profile_.In("browser").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // The engine writes its store once the profile has gone.
  EXPECT_TRUE(WaitFor([&] {
    return HasCookie(ReadBrowserCookieStore(profile_.In("browser/Cookies")).value_or(std::vector<BrowserCookie>()),
                     "session", "member");
  }));
  {
    // The next run still has it, and clears it.
    BrowserDownloadSession session(Host());
    const std::vector<BrowserCookie> cookies = CookiesOf(session);
    ASSERT_TRUE(HasCookie(cookies, "session", "member"));
    EXPECT_EQ(SiteCookies(cookies, SiteOfAddress(site_.base()), 0).size(), 1u);
    session.ClearCookies("127.0.0.2");  // another site: nothing goes
    EXPECT_TRUE(HasCookie(CookiesOf(session), "session", "member"));
    session.ClearCookies(SiteOfAddress(site_.base()));
    EXPECT_FALSE(HasCookie(CookiesOf(session), "session", "member"));
    EXPECT_TRUE(WaitFor([&] { return session.cookies()->awake(); }));
  }
  EXPECT_TRUE(WaitFor([&] {
    return !HasCookie(ReadBrowserCookieStore(profile_.In("browser/Cookies")).value_or(std::vector<BrowserCookie>()),
                      "session", "member");
  }));
  {
    BrowserDownloadSession session(Host());
    EXPECT_FALSE(HasCookie(CookiesOf(session), "session", "member"));
  }
}

TEST_F(BrowserLoginTest, ClearingEverySiteEmptiesTheStore) {
  {
    BrowserDownloadSession session(Host());
    QPointer<QWidget> window = session.OpenSignInWindow(site_.base());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitFor([&] { return HasCookie(CookiesOf(session), "session", "member"); }));
    session.ClearCookies("");
    EXPECT_TRUE(CookiesOf(session).empty());
    EXPECT_TRUE(WaitFor([&] { return session.cookies()->awake(); }));
  }
  EXPECT_TRUE(WaitFor([&] {
    return ReadBrowserCookieStore(profile_.In("browser/Cookies")).value_or(std::vector<BrowserCookie>{{}}).empty();
  }));
  BrowserDownloadSession session(Host());
  EXPECT_TRUE(CookiesOf(session).empty());
}

TEST_F(BrowserLoginTest, ASignInNeedsAWebAddress) {
  BrowserDownloadSession session(Host());
  for (const char* address : {"", "ftp://127.0.0.1/", "file:///etc/passwd", "www.example.com/a"}) {
    SCOPED_TRACE(address);
    messages_.clear();
    EXPECT_EQ(session.OpenSignInWindow(address), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("http://")));
  }
}

TEST(SignInStartAddress, IsTheRootOfTheSite) {
  const struct {
    const char* name;
    const char* address;
    const char* start;
  } rows[] = {
      {"a video page", "https://www.example.com/watch?v=1#t=3", "https://www.example.com/"},
      {"a port", "http://127.0.0.1:8080/members", "http://127.0.0.1:8080/"},
      {"upper-case scheme", "HTTPS://Example.com", "https://example.com/"},
      {"blanks around it", "  http://example.com/a  ", "http://example.com/"},
      {"another scheme", "ftp://example.com/a", ""},
      {"no scheme", "example.com/a", ""},
      {"nothing", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SignInStartAddress(row.address), QString::fromLatin1(row.start));
  }
}

TEST_F(BrowserLoginTest, TheDownloadWindowSendsTheLoginOnlyToItsHost) {
  // Another host: a cookie of 127.0.0.1 would go to any of its ports.
  LoginSite other;
  site_.SetElsewhere("http://localhost:" + other.base().substr(other.base().rfind(':') + 1) + "/seen");
  BrowserDownloadSession session(Host());
  QPointer<QWidget> signIn = session.OpenSignInWindow(site_.base());
  ASSERT_NE(signIn, nullptr);
  ASSERT_TRUE(WaitFor([&] { return HasCookie(CookiesOf(session), "session", "member"); }));
  // The row's own Cookie never goes (a redirect would carry it anywhere);
  // the browser's login goes to its host alone.
  const struct {
    const char* name;
    std::string address;
    const LoginSite* seenBy;
    const char* cookie;
  } rows[] = {
      {"the login's host", site_.base() + "/seen", &site_, "session=member"},
      {"redirected to another host", site_.base() + "/away", &other, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = row.seenBy->CookiesFor("/seen").size();
    QPointer<QWidget> window = session.OpenWindow(row.address, "Cookie: row=1\r\n");
    ASSERT_TRUE(WaitFor([&] { return row.seenBy->CookiesFor("/seen").size() > before; }));
    EXPECT_TRUE(WaitFor([&] { return window == nullptr; }));
    for (const std::string& cookie : row.seenBy->CookiesFor("/seen")) {
      EXPECT_EQ(cookie.find("row=1"), std::string::npos);
    }
    EXPECT_EQ(row.seenBy->CookiesFor("/seen").back(), row.cookie);
  }
}

}  // namespace
