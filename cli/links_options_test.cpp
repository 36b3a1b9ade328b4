/*
 * Checks how ParseLinksOptions turns a polvane-links argument list into LinksOptions, or refuses
 * it. A refusal leaves the optional empty and puts a message in the error string. Each test passes
 * a vector of strings and inspects the resulting fields. The table-driven tests wrap each row in
 * SCOPED_TRACE, so a failure names the row that broke. Accepted and refused inputs are both
 * covered: formats, quality, cookies, speed limit, proxy and usage errors.
 */
#include "cli/links_options.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseLinksOptions, ReadsTheCommandLine) {
  std::string error;
  // A lone argument is the address, and every other field keeps its default.
  auto plain = ParseLinksOptions({"http://v.example/1"}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->address, "http://v.example/1");
  // A query prefix is set even without --service, so only its scheme is checked here; its exact
  // default text is left to the parser.
  EXPECT_EQ(plain->queryPrefix.substr(0, 7), "http://");
  EXPECT_FALSE(plain->json);
  // timeLimit reads as false when no --time-limit was given, and holds the number of seconds when
  // one was (5 below).
  EXPECT_FALSE(plain->timeLimit);
  EXPECT_FALSE(plain->serviceGiven);

  // Options come before the address in any order; the service must be http with a path of at most
  // the root.
  auto full = ParseLinksOptions({"--json", "--service", "http://127.0.0.1:8080/", "--time-limit", "5", "x"},
                                error);
  ASSERT_TRUE(full);
  // The query prefix is the service address, then parse.php, then the flag, format and kw
  // parameters, all left empty.
  EXPECT_EQ(full->queryPrefix, "http://127.0.0.1:8080/parse.php?flag=&format=&kw=");
  EXPECT_EQ(full->timeLimit, 5);
  EXPECT_TRUE(full->json);
  EXPECT_EQ(full->address, "x");
  EXPECT_TRUE(full->serviceGiven);

  // The program's own address given by hand is a chosen service like any other.
  auto chosen = ParseLinksOptions({"--service", "http://127.0.0.1:47615", "--token", "/etc/t", "x"}, error);
  // Streaming the error into the assertion prints the parser's message if it refuses.
  ASSERT_TRUE(chosen) << error;
  EXPECT_TRUE(chosen->serviceGiven);
  // --token is accepted here only because --service is also given; alone it is refused in
  // RefusesUsageErrors.
  EXPECT_EQ(chosen->tokenFile, "/etc/t");

  // "--" ends the options, so an address that starts with a dash is taken as it stands.
  auto dashed = ParseLinksOptions({"--", "-strange-address"}, error);
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->address, "-strange-address");

  // --help is accepted without any address.
  auto help = ParseLinksOptions({"--help"}, error);
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

TEST(ParseLinksOptions, ReadsFormatsAndTheDownloadDirectory) {
  // join defaults to false, so only the download-and-join row needs to set it.
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    LinksFormat format;
    std::string directory;
    bool join = false;
  };
  const std::vector<Row> rows = {
      {"default", {"a"}, LinksFormat::kTsv, ""},
      {"tsv", {"--format", "tsv", "a"}, LinksFormat::kTsv, ""},
      {"json", {"--format", "json", "a"}, LinksFormat::kJson, ""},
      {"json alias", {"--json", "a"}, LinksFormat::kJson, ""},
      {"urls", {"--format", "urls", "a"}, LinksFormat::kUrls, ""},
      {"aria2", {"--format", "aria2", "a"}, LinksFormat::kAria2, ""},
      {"m3u", {"--format", "m3u", "a"}, LinksFormat::kM3u, ""},
      {"ffconcat", {"--format", "ffconcat", "a"}, LinksFormat::kFfmpegConcat, ""},
      {"curl", {"--format", "curl", "a"}, LinksFormat::kCurl, ""},
      {"ffmpeg", {"--format", "ffmpeg", "a"}, LinksFormat::kFfmpeg, ""},
      {"the last format counts", {"--json", "--format", "urls", "a"}, LinksFormat::kUrls, ""},
      {"download", {"--download", "/tmp/x y", "a"}, LinksFormat::kTsv, "/tmp/x y"},
      {"download and join", {"--join", "--download", "d", "a"}, LinksFormat::kTsv, "d", true},
  };
  // The table is checked one row at a time so that every row reports its own failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const auto options = ParseLinksOptions(row.arguments, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->format, row.format);
    // json must mirror the final format exactly. So "--json --format urls" ends with json false,
    // because the last format option wins.
    EXPECT_EQ(options->json, row.format == LinksFormat::kJson);
    EXPECT_EQ(options->downloadDirectory, row.directory);
    EXPECT_EQ(options->join, row.join);
  }
}

TEST(ParseLinksOptions, ReadsTheQuality) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    StreamQuality quality;
  };
  // The 480 row puts --quality after the address, which shows options may also follow it.
  const std::vector<Row> rows = {
      {"default", {"a"}, StreamQuality::kBest},
      {"best", {"--quality", "best", "a"}, StreamQuality::kBest},
      {"1080", {"--quality", "1080", "a"}, StreamQuality::k1080},
      {"720", {"--quality", "720", "a"}, StreamQuality::k720},
      {"480", {"a", "--quality", "480"}, StreamQuality::k480},
      {"audio", {"--quality", "audio", "a"}, StreamQuality::kAudio},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const auto options = ParseLinksOptions(row.arguments, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->quality, row.quality);
  }
}

TEST(ParseLinksOptions, ReadsWhereTheLoginComesFrom) {
  std::string error;
  // A cookie file and a browser are two exclusive login sources: setting one leaves the other
  // empty. Naming both at once is refused further down.
  auto file = ParseLinksOptions({"--cookies", "/home/me/cookies.txt", "a"}, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->cookieFile, "/home/me/cookies.txt");
  EXPECT_EQ(file->cookiesFromBrowser, "");
  // The browser value is kept whole, with its colon and the space in the profile name.
  auto browser = ParseLinksOptions({"a", "--cookies-from-browser", "chromium:Profile 1"}, error);
  ASSERT_TRUE(browser) << error;
  EXPECT_EQ(browser->cookiesFromBrowser, "chromium:Profile 1");
  EXPECT_EQ(browser->cookieFile, "");
}

TEST(ParseLinksOptions, ReadsTheSpeedLimitAndTheProxy) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    bool accepted;
    std::int64_t limitRate;
    ProxyMode proxyMode;
    const char* proxyAddress;  // ProxyAddressText with the login
  };
  const std::vector<Row> rows = {
      {"neither", {"a"}, true, 0, ProxyMode::kSystem, ""},
      {"kibibytes", {"--limit-rate", "500K", "a"}, true, 500 * 1024, ProxyMode::kSystem, ""},
      {"mebibytes", {"--limit-rate", "2M", "a"}, true, 2 * 1024 * 1024, ProxyMode::kSystem, ""},
      {"bytes", {"--limit-rate", "123456", "a"}, true, 123456, ProxyMode::kSystem, ""},
      {"no limit", {"--limit-rate", "0", "a"}, true, 0, ProxyMode::kSystem, ""},
      {"a proxy", {"--proxy", "socks5://127.0.0.1:1080", "a"}, true, 0, ProxyMode::kAddress,
       "socks5://127.0.0.1:1080"},
      {"a proxy with a login", {"--proxy", "http://u:p%40w@h:3128", "a"}, true, 0, ProxyMode::kAddress,
       "http://u:p%40w@h:3128"},
      {"both", {"--limit-rate", "1M", "--proxy", "h:8080", "a"}, true, 1 << 20, ProxyMode::kAddress, "http://h:8080"},
      {"a rate with a bad unit", {"--limit-rate", "5X", "a"}, false, 0, ProxyMode::kSystem, ""},
      {"a negative rate", {"--limit-rate", "-1", "a"}, false, 0, ProxyMode::kSystem, ""},
      {"no rate", {"--limit-rate"}, false, 0, ProxyMode::kSystem, ""},
      {"a proxy without a port", {"--proxy", "http://h", "a"}, false, 0, ProxyMode::kSystem, ""},
      {"a socks4 proxy", {"--proxy", "socks4://h:1080", "a"}, false, 0, ProxyMode::kSystem, ""},
      {"no proxy", {"--proxy"}, false, 0, ProxyMode::kSystem, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const std::optional<LinksOptions> options = ParseLinksOptions(row.arguments, error);
    // The acceptance check comes first; a refused row then only needs a non-empty message.
    ASSERT_EQ(options.has_value(), row.accepted) << error;
    if (!options) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options->limitRate, row.limitRate);
    EXPECT_EQ(options->proxy.mode, row.proxyMode);
    // Passing true asks for the login as well, so "u:p%40w" must survive with its percent escape
    // intact.
    EXPECT_EQ(ProxyAddressText(options->proxy, true), row.proxyAddress);
  }
}

TEST(ParseLinksOptions, RefusesUsageErrors) {
  // Every case must be refused. They cover no address, two addresses, an empty address (even after
  // "--"), an option missing its value, a bad service scheme, a non-root service path or a missing
  // host. They also cover a time limit that is not a positive whole number, an unknown format or
  // quality, and --join without --download. The rest are --token without --service, empty values,
  // a browser starting with a colon, and both cookie sources together.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a", "b"},
      {""},
      {"--", ""},
      {"--bogus", "a"},
      {"--service"},
      {"--service", "ftp://h", "a"},
      {"--service", "http://h/other/path", "a"},
      {"--service", "http://", "a"},
      {"--time-limit", "abc", "a"},
      {"--time-limit", "0", "a"},
      {"--time-limit", "-3", "a"},
      {"--time-limit", "5s", "a"},
      {"--time-limit"},
      {"--format", "xml", "a"},
      {"--format"},
      {"--quality", "4k", "a"},
      {"--quality", "", "a"},
      {"--quality"},
      {"--download"},
      {"--download", "", "a"},
      {"--join", "a"},
      {"--token", "/etc/t", "a"},
      {"--service", "http://h", "--token"},
      {"--service", "http://h", "--token", "", "a"},
      {"--cookies"},
      {"--cookies", "", "a"},
      {"--cookies-from-browser"},
      {"--cookies-from-browser", "", "a"},
      {"--cookies-from-browser", ":profile", "a"},
      {"--cookies", "c.txt", "--cookies-from-browser", "firefox", "a"},
  };
  for (const auto& arguments : cases) {
    std::string error;
    // PrintToString puts the failing argument list into the failure message.
    EXPECT_FALSE(ParseLinksOptions(arguments, error)) << testing::PrintToString(arguments);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
