/*
 * Tests the service address helpers: which --service values become a query prefix, how a token is
 * taken from file text, how a token file's mode decides refusal and warning, how the origin is cut
 * back out, and where a quality word goes.
 */
#include "analysis/service_address.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

// The refused rows cover each rule of ServiceQueryPrefixFor in turn: another scheme, no host, a
// path, a query, user information, a space and an upper-case scheme.
TEST(ServiceQueryPrefixFor, TakesOnlyASchemeHostAndPort) {
  const struct {
    std::string service;
    std::string prefix;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/parse.php?flag=&format=&kw="},
      {"https://parse.example/", "https://parse.example/parse.php?flag=&format=&kw="},
      {"", ""},
      {"ftp://h", ""},
      {"http://", ""},
      {"http:///", ""},
      {"http://h/other/path", ""},
      {"http://h?x=1", ""},
      {"http://user@h", ""},
      {"http://h x", ""},
      {"HTTP://h", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceQueryPrefixFor(c.service), c.prefix) << c.service;
}

TEST(TokenOfFileText, TakesTheFirstLineWithoutTheBlanksAroundIt) {
  const struct {
    const char* name;
    std::string text;
    std::string token;
  } rows[] = {
      {"line", "s3cret\n", "s3cret"},
      {"no line end", "s3cret", "s3cret"},
      {"blanks and crlf", "  s3cret \r\nsecond\n", "s3cret"},
      {"empty", "", ""},
      {"empty first line", "\ns3cret\n", ""},
      {"blank inside", "two words\n", ""},
      {"control byte inside", std::string("a\0b", 3), ""},
  };
  // The last row builds its text with an explicit length of 3, so the NUL stays inside the string
  // and empties the token.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TokenOfFileText(row.text), row.token);
  }
  EXPECT_EQ(TokenHeaderLine("s3cret"), "Authorization: Bearer s3cret\r\n");
}

TEST(ReadTokenFile, RefusesAFileOthersMayWriteAndWarnsOfOneOthersMayRead) {
  // The process id in the name keeps concurrent test runs from sharing one file.
  const std::string path = testing::TempDir() + "token-" + std::to_string(::getpid());
  const struct {
    const char* name;
    mode_t mode;
    bool read;
    bool warned;
  } rows[] = {
      {"owner only", 0600, true, false},
      {"group reads", 0640, true, false},
      {"everyone reads", 0644, true, true},
      {"group writes", 0620, false, false},
      {"others write", 0602, false, false},
      {"everyone writes", 0666, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh file, and chmod then sets the row's exact mode whatever the
    // umask gave.
    std::remove(path.c_str());
    std::ofstream(path) << "s3cret\n";
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    std::string error;
    const std::string token = ReadTokenFile(path, error);
    EXPECT_EQ(token, row.read ? "s3cret" : "");
    if (!row.read) {
      EXPECT_NE(error.find("may be written by other users"), std::string::npos) << error;
    }
    // The warning follows the others-read bit alone, independent of refusal: 0666 is both refused
    // and warned about, and 0640 is neither.
    EXPECT_EQ(TokenFileWarning(path).empty(), !row.warned);
  }
  std::remove(path.c_str());
}

TEST(ServiceOriginOf, CutsTheQueryPath) {
  // A round trip: the trailing slash is dropped on the way in, so the origin comes back without
  // it.
  EXPECT_EQ(ServiceOriginOf(ServiceQueryPrefixFor("http://h:8080/")), "http://h:8080");
  EXPECT_EQ(ServiceOriginOf("http://127.0.0.1:47615/parse.php?flag=&format=&kw="), "http://127.0.0.1:47615");
}

}  // namespace

namespace {

TEST(QueryPrefixForQuality, PutsTheWordAfterFormat) {
  struct Row {
    const char* name;
    const char* prefix;
    StreamQuality quality;
    const char* asked;
  };
  // The last row shows that a prefix lacking "format=&kw=" is left as it is, even for a quality
  // other than best.
  const Row rows[] = {
      {"best leaves the query as it is", "http://127.0.0.1:47615/parse.php?flag=&format=&kw=", StreamQuality::kBest,
       "http://127.0.0.1:47615/parse.php?flag=&format=&kw="},
      {"720", "http://127.0.0.1:47615/parse.php?flag=&format=&kw=", StreamQuality::k720,
       "http://127.0.0.1:47615/parse.php?flag=&format=720&kw="},
      {"audio", "https://h/parse.php?flag=&format=&kw=", StreamQuality::kAudio,
       "https://h/parse.php?flag=&format=audio&kw="},
      {"another query form", "http://h/q?kw=", StreamQuality::k480, "http://h/q?kw="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QueryPrefixForQuality(row.prefix, row.quality), row.asked);
  }
}

}  // namespace
