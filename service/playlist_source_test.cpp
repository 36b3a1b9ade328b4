// The service's own playlist fetches check every connection as it opens:
// a redirect (or a name that resolves anew) to this machine or a private
// network is refused, and nothing reaches the address behind it. Tests have
// only loopback, so the one "public" server is a loopback port let through.
#include "service/playlist_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "analysis/address_rows.h"
#include "fetch/test_http_server.h"
#include "service/parse_service.h"
#include "service/target_check.h"
#include "testing/scoped_environment.h"

namespace {

using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

constexpr char kSitePlaylist[] = "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n";

// An internal service that must never be asked, and a "public" site whose
// playlists redirect into it.
struct RedirectingSites {
  TestHttpServer admin{[](const Request&) { return Reply{HttpAnswer(200, "OK", "", kSitePlaylist)}; }};
  TestHttpServer site{[this](const Request& request) { return Serve(request); }};

  Reply Serve(const Request& request) const {
    const std::string inside = "http://127.0.0.1:" + std::to_string(admin.port()) + "/admin/list.m3u8";
    if (request.target == "/direct.m3u8") return {HttpAnswer(200, "OK", "", kSitePlaylist)};
    if (request.target == "/to-admin.m3u8") return {HttpAnswer(302, "Found", "Location: " + inside + "\r\n", "")};
    if (request.target == "/to-admin-by-name.m3u8") {
      const std::string named = "http://localhost:" + std::to_string(admin.port()) + "/admin/list.m3u8";
      return {HttpAnswer(302, "Found", "Location: " + named + "\r\n", "")};
    }
    return {HttpAnswer(404, "Not Found", "", "")};
  }
};

TEST(FetchPlaylistSource, RefusesEveryHopToAPrivateAddress) {
  RedirectingSites sites;
  ASSERT_NE(sites.admin.port(), 0);
  ASSERT_NE(sites.site.port(), 0);
  FetchPlaylistSource playlists(PublicAddressesOnly({sites.site.port()}));
  const std::string site = sites.site.base();
  const struct {
    const char* name;
    std::string url;
    bool fetched;
  } rows[] = {
      {"the public site itself", site + "/direct.m3u8", true},
      {"a redirect to a loopback address", site + "/to-admin.m3u8", false},
      {"a redirect to a name of this machine", site + "/to-admin-by-name.m3u8", false},
      {"the internal address itself", sites.admin.base() + "/admin/list.m3u8", false},
      {"the public site's name resolving to loopback",
       "http://localhost:" + std::to_string(sites.admin.port()) + "/admin/list.m3u8", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> body = playlists.Fetch(row.url, {}, 10);
    EXPECT_EQ(body.has_value(), row.fetched);
    if (row.fetched && body) {
      EXPECT_EQ(*body, kSitePlaylist);
    }
  }
  EXPECT_TRUE(sites.admin.requests().empty()) << sites.admin.requests().size() << " requests reached it";
}

// A stand-in extractor that finds the stream at `playlist`.
std::string PlaylistPageExtractor(const std::string& playlist) {
  const std::string path = testing::TempDir() + "playlist-extractor-" + std::to_string(::getpid()) + ".sh";
  std::ofstream(path) << "#!/bin/sh\ncat <<'END'\n{\"title\": \"t\", \"url\": \"" << playlist
                      << "\", \"protocol\": \"m3u8_native\"}\nEND\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(FetchPlaylistSource, APublicPageCannotRedirectTheServiceIntoItsMachine) {
  RedirectingSites sites;
  // The page's host looks public when the service checks it, and is this
  // machine when the playlist is fetched, as a rebinding name is.
  const std::string page = "http://localhost:" + std::to_string(sites.site.port());
  ParseServiceSettings settings;
  settings.resolve = [](const std::string&) { return std::vector<IpAddress>{*ParseIpAddress("93.184.216.34")}; };
  FetchPlaylistSource playlists(PublicAddressesOnly({sites.site.port()}));
  const struct {
    const char* name;
    std::string playlist;
    bool listed;
  } rows[] = {
      {"its own playlist", page + "/direct.m3u8", true},
      {"a playlist that redirects inside", page + "/to-admin.m3u8", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string extractor = PlaylistPageExtractor(row.playlist);
    settings.extraction.extractor = extractor;
    ParseService service(settings, playlists);
    std::string target = "/parse.php?format=&kw=";
    for (const char c : page + "/watch") target += (c == ':' || c == '/') ? (c == ':' ? "%3A" : "%2F") : std::string(1, c);
    const PageRows rows = ExtractRows(service.Answer(target));
    EXPECT_EQ(!rows.rows.empty() && rows.rows[0].stream.kind == StreamKind::kHls, row.listed) << rows.title;
    std::remove(extractor.c_str());
  }
  EXPECT_TRUE(sites.admin.requests().empty()) << sites.admin.requests().size() << " requests reached it";
}

TEST(FetchPlaylistSource, AnAnalysisWithAProxyFetchesThroughIt) {
  TestHttpServer site([](const Request&) { return Reply{HttpAnswer(200, "OK", "", kSitePlaylist)}; });
  TestHttpServer proxy(ForwardRequest);
  ASSERT_NE(site.port(), 0);
  ASSERT_NE(proxy.port(), 0);
  FetchPlaylistSource playlists;
  const std::unique_ptr<PlaylistSource> proxied = playlists.ThroughProxy(proxy.base());
  ASSERT_TRUE(proxied);
  EXPECT_EQ(proxied->Fetch(site.base() + "/list.m3u8", {}, 10), kSitePlaylist);
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, site.base() + "/list.m3u8");
  // Without it, the same fetch goes straight to the site.
  EXPECT_EQ(playlists.Fetch(site.base() + "/list.m3u8", {}, 10), kSitePlaylist);
  EXPECT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(site.requests().size(), 2u);
}

// Without a proxy named, the environment's proxy carries the fetch, as it
// does for curl; "direct" goes past it.
TEST(FetchPlaylistSource, TheEnvironmentsProxyUnlessToldToGoDirect) {
  TestHttpServer site([](const Request&) { return Reply{HttpAnswer(200, "OK", "", kSitePlaylist)}; });
  TestHttpServer proxy(ForwardRequest);
  ASSERT_NE(site.port(), 0);
  ASSERT_NE(proxy.port(), 0);
  const ScopedEnvironment http("http_proxy", proxy.base());
  const ScopedEnvironment none("no_proxy", nullptr);
  const ScopedEnvironment noneUpper("NO_PROXY", nullptr);
  FetchPlaylistSource playlists;
  EXPECT_EQ(playlists.Fetch(site.base() + "/list.m3u8", {}, 10), kSitePlaylist);
  ASSERT_TRUE(proxy.WaitForRequests(1, 10000));
  const std::unique_ptr<PlaylistSource> direct = playlists.ThroughProxy(std::string(kDirectProxy));
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->Fetch(site.base() + "/list.m3u8", {}, 10), kSitePlaylist);
  ASSERT_TRUE(site.WaitForRequests(2, 10000));
  EXPECT_EQ(proxy.requests().size(), 1u);
}

}  // namespace
