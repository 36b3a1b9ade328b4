/*
 * Checks that routes match by origin and that FetchPage applies them. A table of addresses is
 * tried against two routes, and replacing and clearing a route are covered. A local test server
 * then confirms that a routed request carries both the caller's header lines and the route's. A
 * socket route then makes the request fail without reaching the server.
 */
#include "fetch/fetch_route.h"

#include <gtest/gtest.h>

#include "fetch/fetch_page.h"
#include "fetch/test_http_server.h"

namespace {

TEST(FetchRoute, MatchesTheOriginOfAnAddress) {
  // The table is process-wide, so each test starts from an empty one.
  ClearFetchRoutes();
  SetFetchRoute("http://127.0.0.1:47615", FetchRoute{"/run/user/1/polvane/service.sock", ""});
  SetFetchRoute("https://Parse.Example", FetchRoute{"", "Authorization: Bearer t\r\n"});
  // The expected socket is "" for the second route, which has no socket, and nullptr when no route
  // may match.
  const struct {
    const char* name;
    const char* address;
    const char* socket;  // nullptr: no route
  } rows[] = {
      {"query of the service", "http://127.0.0.1:47615/parse.php?flag=&format=&kw=%41", "/run/user/1/polvane/service.sock"},
      {"origin alone", "http://127.0.0.1:47615", "/run/user/1/polvane/service.sock"},
      {"other port", "http://127.0.0.1:476150/parse.php", nullptr},
      {"other scheme", "https://127.0.0.1:47615/parse.php", nullptr},
      {"other host", "http://127.0.0.2:47615/parse.php", nullptr},
      {"default port written", "https://parse.example:443/parse.php", ""},
      {"host in other case", "https://PARSE.example/parse.php", ""},
      {"user information", "http://x@127.0.0.1:47615/", nullptr},
      {"not an address", "127.0.0.1:47615/parse.php", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<FetchRoute> route = FetchRouteFor(row.address);
    // Presence is asserted first, so reading route-> below only happens when a route exists and
    // the loop stops at the first wrong row.
    ASSERT_EQ(route.has_value(), row.socket != nullptr);
    if (route) {
      EXPECT_EQ(route->unixSocket, row.socket);
    }
  }
  // Setting the same origin again replaces its route; the lookup below sees the new socket.
  SetFetchRoute("http://127.0.0.1:47615", FetchRoute{"/other.sock", ""});
  EXPECT_EQ(FetchRouteFor("http://127.0.0.1:47615/")->unixSocket, "/other.sock");
  ClearFetchRoutes();
  EXPECT_FALSE(FetchRouteFor("http://127.0.0.1:47615/"));
}

TEST(FetchRoute, RequestsOfTheOriginCarryItsLinesAndUseItsSocketOnly) {
  ClearFetchRoutes();
  TestHttpServer server([](const TestHttpServer::Request&) {
    return TestHttpServer::Reply{HttpAnswer(200, "OK", "", "answer")};
  });
  ASSERT_NE(server.port(), 0);
  SetFetchRoute(server.base(), FetchRoute{"", "Authorization: Bearer s3cret\r\n"});
  Text address = server.base() + "/parse.php?kw=x";
  FetchOptions options;
  options.headers = "X-Mine: 1\r\n";
  const Bytes body = FetchPage(address, options);
  EXPECT_EQ(std::string(body.begin(), body.end()), "answer");
  ASSERT_EQ(server.requests().size(), 1u);
  // The caller's line and the route's line must both reach the server, each after a line break.
  EXPECT_NE(server.requests()[0].raw.find("\r\nX-Mine: 1\r\n"), std::string::npos) << server.requests()[0].raw;
  EXPECT_NE(server.requests()[0].raw.find("\r\nAuthorization: Bearer s3cret\r\n"), std::string::npos);

  // A socket that nothing listens on: the request fails rather than going
  // to whatever answers at the origin's host and port.
  SetFetchRoute(server.base(), FetchRoute{testing::TempDir() + "no-such-service.sock", ""});
  std::string failure;
  options.error = &failure;
  address = server.base() + "/parse.php?kw=x";
  EXPECT_TRUE(FetchPage(address, options).empty());
  EXPECT_FALSE(failure.empty());
  // Still one request: the socket route kept the second fetch from the server's host and port.
  EXPECT_EQ(server.requests().size(), 1u);
  ClearFetchRoutes();
}

}  // namespace
