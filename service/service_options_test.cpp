/*
 * Tests ParseServiceOptions, which turns an argument list into options or, on a usage error, into
 * nothing plus a message in `error`. The tests cover the defaults, the flags that control updating
 * the extractor, the listening address split into host and port, and the choice between a TCP
 * address and a Unix socket. The last test is a table in which every row must be refused with a
 * non-empty message. Together they show that a non-loopback address needs a token and that some
 * flags depend on others: `--allow-downgrade` needs `--update-extractor`, and `--no-update` cannot
 * go with it.
 */
#include "service/service_options.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseServiceOptions, DefaultsToLoopbackAndTheFixedPort) {
  std::string error;
  const auto options = ParseServiceOptions({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->host, "127.0.0.1");
  EXPECT_EQ(options->port, kServicePort);
  EXPECT_EQ(options->extractor, "yt-dlp");
  EXPECT_EQ(options->jobs, 2);
  // Only an upper bound is checked, so the default time limit can change anywhere below 60 seconds
  // without breaking this test.
  EXPECT_LT(options->timeLimitSeconds, 60);
  EXPECT_FALSE(options->help);
  // extractorGiven tells the default extractor apart from one named by `--extractor`; the next
  // test shows it set when the flag is passed.
  EXPECT_FALSE(options->extractorGiven);
  EXPECT_FALSE(options->noUpdate);
  EXPECT_FALSE(options->updateNow);
  EXPECT_FALSE(options->version);
  EXPECT_EQ(options->updateSource, "");
}

TEST(ParseServiceOptions, ReadsTheUpdateOptions) {
  std::string error;
  const auto options = ParseServiceOptions(
      {"--no-update", "--update-source", "http://127.0.0.1:8000/release/", "--extractor", "/opt/yt-dlp"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->noUpdate);
  EXPECT_TRUE(options->extractorGiven);
  EXPECT_EQ(options->updateSource, "http://127.0.0.1:8000/release/");
  const auto now = ParseServiceOptions({"--update-extractor", "--update-source", "https://mirror.example/"}, error);
  ASSERT_TRUE(now) << error;
  EXPECT_TRUE(now->updateNow);
  EXPECT_FALSE(now->allowDowngrade);
  EXPECT_EQ(now->updateSource, "https://mirror.example/");
  const auto downgrade = ParseServiceOptions({"--update-extractor", "--allow-downgrade"}, error);
  ASSERT_TRUE(downgrade) << error;
  EXPECT_TRUE(downgrade->allowDowngrade);
  const auto version = ParseServiceOptions({"--version"}, error);
  ASSERT_TRUE(version) << error;
  EXPECT_TRUE(version->version);
}

TEST(ParseServiceOptions, ReadsEveryOption) {
  std::string error;
  const auto options = ParseServiceOptions(
      {"--listen", "0.0.0.0:8080", "--extractor", "/opt/yt-dlp", "--time-limit", "10", "--jobs", "4", "--token",
       "/etc/polvane/token", "--allow-private-targets"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->host, "0.0.0.0");
  EXPECT_EQ(options->tokenFile, "/etc/polvane/token");
  EXPECT_TRUE(options->allowPrivateTargets);
  EXPECT_TRUE(options->socketPath.empty());
  EXPECT_EQ(options->port, 8080);
  EXPECT_EQ(options->extractor, "/opt/yt-dlp");
  EXPECT_EQ(options->timeLimitSeconds, 10);
  EXPECT_EQ(options->jobs, 4);
  const auto help = ParseServiceOptions({"--help"}, error);
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

TEST(ParseServiceOptions, ListensOnASocketOrOnLoopbackWithoutAToken) {
  std::string error;
  const auto socket = ParseServiceOptions({"--socket", "/run/user/1000/polvane/service.sock"}, error);
  ASSERT_TRUE(socket) << error;
  EXPECT_EQ(socket->socketPath, "/run/user/1000/polvane/service.sock");
  EXPECT_FALSE(socket->allowPrivateTargets);
  // Each loopback spelling, including a bracketed IPv6 one, passes without `--token`; the failure
  // message prints the row and whatever `error` holds.
  for (const char* loopback : {"127.0.0.1:9000", "localhost:9000", "[::1]:9000"}) {
    EXPECT_TRUE(ParseServiceOptions({"--listen", loopback}, error)) << loopback << ": " << error;
  }
}

TEST(ParseServiceOptions, RefusesUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // Each row is one usage error. Besides unknown words, they cover a malformed or missing
  // `--listen` value, ports outside 1–65535, non-loopback hosts without a token, both `--listen`
  // and `--socket`, empty values, non-positive or non-numeric counts, update sources that are not
  // http(s), and conflicting update flags.
  const Case cases[] = {
      {"unknown option", {"--bogus"}},
      {"stray word", {"address"}},
      {"listen without value", {"--listen"}},
      {"listen without port", {"--listen", "127.0.0.1"}},
      {"listen without host", {"--listen", ":80"}},
      {"port zero", {"--listen", "127.0.0.1:0"}},
      {"port too big", {"--listen", "127.0.0.1:70000"}},
      {"port not a number", {"--listen", "127.0.0.1:http"}},
      {"beyond loopback without a token", {"--listen", "0.0.0.0:8080"}},
      {"a network address without a token", {"--listen", "192.168.1.2:8080"}},
      {"both listen and socket", {"--listen", "127.0.0.1:8080", "--socket", "/run/user/1/p.sock"}},
      {"socket without value", {"--socket"}},
      {"empty token file", {"--token", ""}},
      {"empty extractor", {"--extractor", ""}},
      {"time limit zero", {"--time-limit", "0"}},
      {"time limit words", {"--time-limit", "5s"}},
      {"jobs zero", {"--jobs", "0"}},
      {"jobs negative", {"--jobs", "-1"}},
      {"update source without value", {"--update-source"}},
      {"update source not http", {"--update-source", "ftp://mirror.example/yt-dlp/"}},
      {"update source without scheme", {"--update-source", "mirror.example/yt-dlp/"}},
      {"no update and update now", {"--no-update", "--update-extractor"}},
      {"downgrade without an update", {"--allow-downgrade"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string error;
    EXPECT_FALSE(ParseServiceOptions(row.arguments, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
