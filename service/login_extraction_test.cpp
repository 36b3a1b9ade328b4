// Analyses that carry a login or a proxy, with a stand-in extractor: what the
// extractor is handed, where the cookies live and for how long, which rows
// carry them, and which answers are reused for whom.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "analysis/address_rows.h"
#include "service/cookie_folder.h"
#include "service/login_needed.h"
#include "service/parse_service.h"
#include "service/test_extractor.h"
#include "service/test_playlists.h"
#include "testing/test_folder.h"
#include "text/gbk_literal.h"

namespace {

const char kLogin[] = "# Netscape HTTP Cookie File\n#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\ts3cr3t-1\n";
// Same host and cookie name with a different value, so it counts as a different login.
const char kOtherLogin[] = "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tsomeone-else\n";

// A stand-in extractor that notes, in `folder`, the mode of the --cookies
// file and of its folder, the file's path and text, then prints `json`.
std::string Noting(const TestFolder& folder, const std::string& json) {
  // The loop remembers the previous argument, so the argument after --cookies is taken as the
  // file. stat -c %a writes the octal mode of the file and of its folder. The script then prints
  // `json` as the extractor's answer.
  return "prev=''\nfor a in \"$@\"; do\n  if [ \"$prev\" = --cookies ]; then\n"
         "    stat -c %a \"$a\" > '" + folder.In("file-mode") + "'\n"
         "    stat -c %a \"$(dirname \"$a\")\" > '" + folder.In("folder-mode") + "'\n"
         "    printf %s \"$a\" > '" + folder.In("path") + "'\n"
         "    cat \"$a\" > '" + folder.In("text") + "'\n"
         "  fi\n  prev=\"$a\"\ndone\n" + Printing(json);
}

// Strips the trailing newline that stat leaves, so modes compare as "600".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class LoginAnalysis : public testing::Test {
 protected:
  // Every service shares this fixture's cookie folder through a pointer, so the fixture must
  // outlive each service made from these settings.
  ParseServiceSettings Settings(const FakeExtractor& extractor) {
    ParseServiceSettings settings = OwnUsersSettings();
    settings.extraction.extractor = extractor.path();
    settings.cookies = &cookies_;
    return settings;
  }

  // folder_ is declared before cookies_ because cookies_ is built from a path inside it, and
  // members initialise in declaration order.
  TestFolder folder_{"login"};
  CookieFolder cookies_{folder_.In("cookies")};
  TablePlaylists playlists_;
};

TEST_F(LoginAnalysis, HandsTheExtractorAPrivateCookieFileRemovedAfterwards) {
  ASSERT_TRUE(cookies_.ready()) << cookies_.error();
  TestFolder notes("notes");
  FakeExtractor extractor(Noting(notes, R"({"title": "t", "url": "http://127.0.0.1:8000/members/video.mp4"})"));
  ParseService service(Settings(extractor), playlists_);
  const PageRows rows =
      ExtractRows(service.Answer(Target("http://127.0.0.1:8000/members"), {kLogin, "firefox:default", "socks5h://127.0.0.1:1080"}));
  ASSERT_EQ(rows.rows.size(), 1u);
  const std::string path = Content(notes.In("path"));
  // The cookie file must lie inside the service's own cookie folder.
  ASSERT_EQ(path.rfind(cookies_.path() + "/", 0), 0u) << path;
  EXPECT_EQ(Trimmed(Content(notes.In("file-mode"))), "600");
  EXPECT_EQ(Trimmed(Content(notes.In("folder-mode"))), "700");
  EXPECT_EQ(Content(notes.In("text")), kLogin);
  struct stat status {};
  EXPECT_NE(::stat(path.c_str(), &status), 0) << "the file is removed when the analysis ends";
  ASSERT_EQ(extractor.starts().size(), 1u);
  // The fixed options come first, and the target comes after "--" so that it cannot be read as an
  // option. The expected string ends each argument with '|'.
  EXPECT_EQ(extractor.starts()[0],
            "--no-config|--no-warnings|-J|-f|bv*+ba/b|--socket-timeout|15|--cookies|" + path +
                "|--cookies-from-browser|firefox:default|--proxy|socks5h://127.0.0.1:1080|--|"
                "http://127.0.0.1:8000/members|");
}

// "Direct" hands the extractor an empty proxy, which takes it past any proxy
// of the service's environment; a shared service takes it too.
TEST_F(LoginAnalysis, GoesDirectWhenToldTo) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://127.0.0.1:8000/v.mp4"})"));
  ParseService service(Settings(extractor), playlists_);
  const PageRows rows = ExtractRows(service.Answer(Target("http://127.0.0.1:8000/v"), {"", "", "direct"}));
  ASSERT_EQ(rows.rows.size(), 1u);
  ASSERT_EQ(extractor.starts().size(), 1u);
  EXPECT_EQ(extractor.starts()[0],
            "--no-config|--no-warnings|-J|-f|bv*+ba/b|--socket-timeout|15|--proxy||--|http://127.0.0.1:8000/v|");
  // No playlist was asked for while answering.
  EXPECT_TRUE(playlists_.asked.empty());
}

TEST_F(LoginAnalysis, ARowOnAnotherHostGetsNoCookie) {
  FakeExtractor extractor(Printing(R"({"_type": "playlist", "title": "t", "entries": [
      {"title": "1", "url": "http://127.0.0.1:8000/members/video.mp4",
       "http_headers": {"Cookie": "session=s3cr3t-1"}},
      {"title": "2", "url": "http://localhost:8000/members/video.mp4",
       "http_headers": {"Cookie": "session=s3cr3t-1"}}]})"));
  ParseService service(Settings(extractor), playlists_);
  const std::string page = service.Answer(Target("http://127.0.0.1:8000/members"), {kLogin, "", ""});
  const PageRows rows = ExtractRows(page);
  ASSERT_EQ(rows.rows.size(), 2u) << page;
  EXPECT_NE(rows.rows[0].headers.find("Cookie: session=s3cr3t-1\r\n"), std::string::npos) << rows.rows[0].headers;
  EXPECT_EQ(rows.rows[1].headers.find("s3cr3t"), std::string::npos) << rows.rows[1].headers;
}

TEST_F(LoginAnalysis, AnAnswerWithALoginIsReusedOnlyForTheSameLogin) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://127.0.0.1:8000/members/video.mp4"})"));
  ParseService service(Settings(extractor), playlists_);
  const std::string target = Target("http://127.0.0.1:8000/members");
  // Each step records the extractor's total start count after the answer. An unchanged count means
  // a stored answer was reused.
  const struct {
    const char* name;
    CarriedAccess access;
    std::size_t starts;  // extractor starts after asking
  } steps[] = {
      {"a login", {kLogin, "", ""}, 1},
      {"the same login", {kLogin, "", ""}, 1},
      {"another login", {kOtherLogin, "", ""}, 2},
      {"no login", {}, 3},
      {"the same again", {kLogin, "", ""}, 3},
      {"a browser", {"", "chrome", ""}, 4},
      {"a proxy", {"", "", "http://127.0.0.1:3128"}, 5},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(ExtractRows(service.Answer(target, step.access)).rows.size(), 1u);
    // "The same again" stays at 3: the first login's answer is still reused after the no-login
    // answer in between.
    EXPECT_EQ(extractor.starts().size(), step.starts);
  }
}

TEST_F(LoginAnalysis, ASiteThatWantsALoginIsSaidSo) {
  // The extractor reports an HTTP 401 on stderr and exits with 1.
  FakeExtractor extractor(
      "echo 'ERROR: [generic] None: Unable to download webpage: HTTP Error 401: Unauthorized' >&2\nexit 1\n");
  ParseService service(Settings(extractor), playlists_);
  const PageRows rows = ExtractRows(service.Answer(Target("http://127.0.0.1:8000/members")));
  EXPECT_TRUE(rows.rows.empty());
  // No rows are given; the page title is the login-needed title in GBK.
  EXPECT_EQ(rows.title, Gbk(kLoginNeededTitle));
}

TEST_F(LoginAnalysis, RefusesWhatItCannotHandOnWithoutRunningTheExtractor) {
  FakeExtractor extractor(Printing(R"({"title": "t", "url": "http://127.0.0.1:8000/v.mp4"})"));
  ParseServiceSettings shared = Settings(extractor);
  shared.allowPrivateTargets = false;
  shared.resolve = [](const std::string& host) {
    return std::vector<IpAddress>{*ParseIpAddress(host == "proxy.inside" ? "10.0.0.1" : "93.184.216.34")};
  };
  ParseServiceSettings noFolder = Settings(extractor);
  // Without a cookie folder, carried cookie text has nowhere to be written.
  noFolder.cookies = nullptr;
  ParseService own(Settings(extractor), playlists_);
  ParseService sharedService(shared, playlists_);
  ParseService folderless(noFolder, playlists_);
  // One refusal per row: an unknown browser, a browser part starting with dashes, an ftp proxy, a
  // proxy with a path, JSON instead of a cookie file, a private proxy on a shared service, and no
  // cookie folder.
  const struct {
    const char* name;
    ParseService& service;
    CarriedAccess access;
    const char* title;  // its start
  } rows[] = {
      {"an unknown browser", own, {"", "netscape", ""}, "登录信息来源无效"},
      {"a browser option", own, {"", "firefox:--exec", ""}, "登录信息来源无效"},
      {"a proxy of another scheme", own, {"", "", "ftp://127.0.0.1:21"}, "代理无效"},
      {"a proxy with a path", own, {"", "", "http://127.0.0.1:3128/x"}, "代理无效"},
      {"no cookie file", own, {"[{\"name\": \"session\"}]", "", ""}, "登录信息无法读取"},
      {"a private proxy of a shared service", sharedService, {"", "", "http://proxy.inside:3128"}, "代理被拒绝"},
      {"nowhere to keep the cookies", folderless, {kLogin, "", ""}, "服务无法保存登录信息"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const PageRows page = ExtractRows(row.service.Answer(Target("http://example.com/v"), row.access));
    EXPECT_TRUE(page.rows.empty());
    // Titles are compared by their start, after the expected text is turned into GBK.
    EXPECT_EQ(page.title.rfind(Gbk(row.title), 0), 0u) << GbkToUtf8(page.title);
  }
  // None of the refusals starts the extractor, across all three services.
  EXPECT_TRUE(extractor.starts().empty());
}

}  // namespace
