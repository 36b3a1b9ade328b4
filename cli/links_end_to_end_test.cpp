// polvane-links run as a program against a stand-in service.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include "analysis/fake_service.h"
#include "analysis/test_answer_page.h"
#include "platform/system.h"
#include "queue/range_record.h"
#include "queue/test_file_server.h"
#include "testing/child_process.h"
#include "text/gbk_literal.h"

namespace {

// Reads the whole file as raw bytes; a file that does not exist yet gives an empty string, which
// the SIGTERM test relies on while it waits for the .part file to appear.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs polvane-links with the arguments; its standard output goes to
// `outputPath` when one is given.
ChildRun RunLinks(const std::vector<std::string>& arguments, const std::string& outputPath = "") {
  // The program's path comes from the POLVANE_LINKS_PATH macro, and the given arguments follow it
  // unchanged.
  std::vector<std::string> command = {POLVANE_LINKS_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command, {"", {}, outputPath});
}

TEST(PolvaneLinks, PrintsRowsAsTabSeparatedLines) {
  FakeService service;
  // The title is given in GBK and must come out as UTF-8; of the three links, the test expects
  // only the first and third to become rows, numbered 1 and 2 without a gap.
  service.SetPage(PlainAnswerPage(Gbk("标题"), {"http://a/1", "http://taobao/x", "http://a/2"}));
  const ChildRun run = RunLinks({"--service", service.base(), "http://v/1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t标题\thttp://a/1\n2\t标题\thttp://a/2\n");
  // Exactly one query reaches the service, and its target begins with the parse path, an empty
  // flag and an empty format (the default best quality) before the encoded address.
  ASSERT_EQ(service.targets().size(), 1u);
  EXPECT_EQ(service.targets()[0].substr(0, 30), "/parse.php?flag=&format=&kw=%6");
}

TEST(PolvaneLinks, LeavesOutLinksOfOtherSchemesAndSaysWhy) {
  FakeService service;
  service.SetPage(PlainAnswerPage("t", {"gopher://127.0.0.1:6379/_CONFIG%20SET", "http://a/1", "file:///etc/hostname",
                                        "ftp://h/x", "https://a/2"}));
  const ChildRun run = RunLinks({"--service", service.base(), "http://v/1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\tt\thttp://a/1\n2\tt\thttps://a/2\n");
  // Each refused link is named by itself on standard error, while the http and https links keep
  // consecutive row numbers.
  for (const char* refused : {"gopher://127.0.0.1:6379/_CONFIG%20SET", "file:///etc/hostname", "ftp://h/x"}) {
    EXPECT_NE(run.err.find(std::string("left out ") + refused + ": only http and https"), std::string::npos)
        << run.err;
  }
}

TEST(PolvaneLinks, PrintsJson) {
  FakeService service;
  // Quotes and backslashes are escaped in both fields: the title a"b\c is printed as "a\"b\\c",
  // and the quotes inside the address likewise.
  service.SetPage(PlainAnswerPage("a\"b\\c", {"http://a/1?x=\"y\""}));
  const ChildRun run = RunLinks({"--json", "--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "[\n  {\"id\": 1, \"title\": \"a\\\"b\\\\c\", \"address\": \"http://a/1?x=\\\"y\\\"\"}\n]\n");
}

TEST(PolvaneLinks, SaysWhyNothingWasFound) {
  FakeService service;
  // A page with a title but no links: the title is quoted as the service's reason, nothing goes to
  // standard output and the exit status is 1.
  service.SetPage(PlainAnswerPage("t", {}));
  ChildRun run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // A service puts its reason in the title.
  EXPECT_EQ(run.err, "polvane-links: the answer holds no download links; the service says: t\n");

  // A page with neither title nor links gets the bare message, with no reason appended.
  service.SetPage("<html>nothing here</html>");
  run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: the answer holds no download links\n");

  // An empty body is reported apart from a page without links, and the test expects no failure
  // text after it here.
  service.SetPage("");
  run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: the service gave an empty answer\n");

  // With the service not answering, --time-limit 1 keeps the wait to about a second instead of the
  // default 60.
  service.SetSilent(true);
  run = RunLinks({"--service", service.base(), "--time-limit", "1", "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: no answer from the service within the time limit\n");
}

TEST(PolvaneLinks, AddressesAndTitlesStayOnTheirRowInUtf8) {
  FakeService service;
  // A tab and a line feed inside the title are written as the two-character escapes \t and \n so
  // the row stays on one line, and the GBK address is turned into UTF-8.
  service.SetPage(PlainAnswerPage(Gbk("第一\t集\n"), {"http://a/" + Gbk("视频") + ".flv"}));
  const ChildRun run = RunLinks({"--service", service.base(), "http://v/1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t第一\\t集\\n\thttp://a/视频.flv\n");
}

TEST(PolvaneLinks, AFailedWriteIsAnError) {
  FakeService service;
  service.SetPage(PlainAnswerPage("t", {"http://a/1"}));
  // Every write to /dev/full fails for lack of space, so printing the rows must fail and the
  // program must exit with 1 rather than 0.
  const ChildRun run = RunLinks({"--service", service.base(), "v"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write the rows"), std::string::npos) << run.err;
}

TEST(PolvaneLinks, UsageErrorsAndHelp) {
  // Both an empty argument and an empty argument after -- count as a given but empty ADDRESS, a
  // usage error with exit status 2.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{""}, {"--", ""}}) {
    const ChildRun empty = RunLinks(arguments);
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("ADDRESS is empty"), std::string::npos) << empty.err;
  }
  // No arguments at all means no ADDRESS, so the usage text follows the error on standard error.
  ChildRun run = RunLinks({});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage: polvane-links"), std::string::npos);
  run = RunLinks({"--service", "nonsense", "v"});
  EXPECT_EQ(run.exitCode, 2);
  run = RunLinks({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // rfind from position 0 checks that the help text starts standard output, not merely that it
  // appears somewhere in it.
  EXPECT_EQ(run.out.rfind("usage: polvane-links", 0), 0u);
}

TEST(PolvaneLinks, PrintsExports) {
  FakeService service;
  // Two rows share one title: the first has a Referer header and a .flv address, the second no
  // headers and an address with a single quote and no extension.
  service.SetPage(AnswerPage(Gbk("标题"), {{"http://a/1.flv", "Referer: http://a/\n"}, {"http://a/it's", ""}}));
  struct Row {
    const char* name;
    std::vector<std::string> format;
    std::string out;
  };
  // Each export must match its whole expected output; file names follow title - NN with the row
  // number in two digits, and the second row, which has no extension, is expected as .mp4. In the
  // ffconcat list the quote in it's becomes '\'' to close, escape and reopen the quoted string.
  const std::vector<Row> rows = {
      {"urls", {"--format", "urls"}, "http://a/1.flv\nhttp://a/it's\n"},
      {"aria2", {"--format", "aria2"},
       "http://a/1.flv\n  header=Referer: http://a/\n  out=标题 - 01.flv\nhttp://a/it's\n  out=标题 - 02.mp4\n"},
      {"m3u", {"--format", "m3u"},
       "#EXTM3U\n#EXTINF:-1,标题 - 01\n#EXTVLCOPT:http-referrer=http://a/\nhttp://a/1.flv\n"
       "#EXTINF:-1,标题 - 02\nhttp://a/it's\n"},
      {"ffconcat", {"--format", "ffconcat"},
       "ffconcat version 1.0\n"
       "# ffmpeg -f concat -safe 0 -protocol_whitelist file,http,https,tcp,tls,crypto -i LIST -c copy OUT\n"
       "file 'http://a/1.flv'\noption referer 'http://a/'\nfile 'http://a/it'\\''s'\n"},
      {"tsv", {"--format", "tsv"}, "1\t标题\thttp://a/1.flv\n2\t标题\thttp://a/it's\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments = row.format;
    // The format arguments come first and the service and address last, so the runs differ only in
    // their format.
    arguments.insert(arguments.end(), {"--service", service.base(), "v"});
    const ChildRun run = RunLinks(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, row.out);
  }
  // The curl script is checked only for the line of the first row, which carries the Referer
  // header, the output name and the protocol limits.
  const ChildRun curl = RunLinks({"--format", "curl", "--service", service.base(), "v"});
  EXPECT_NE(curl.out.find("curl -fL --globoff --proto =http,https --proto-redir =http,https -H 'Referer: http://a/' -o '标题 - 01.flv' --url 'http://a/1.flv'"),
            std::string::npos);
}

TEST(PolvaneLinks, AsksForTheQualityAndLeavesStreamsOutOfTheAria2List) {
  FakeService service;
  // Two HLS tracks, one video and one audio, and a plain .flv file, so aria2 has streams it cannot
  // take.
  service.SetPage(AnswerPage("t", {{"http://a/v.m3u8", "", {StreamKind::kHls, "", TrackRole::kVideo, "1"}},
                                   {"http://a/a.m3u8", "", {StreamKind::kHls, "", TrackRole::kAudio, "1"}},
                                   {"http://a/f.flv", ""}}));
  const ChildRun aria2 = RunLinks({"--quality", "720", "--format", "aria2", "--service", service.base(), "v"});
  EXPECT_EQ(aria2.exitCode, 0) << aria2.err;
  // Only the third row survives in the aria2 list, and it keeps its own number, 03, instead of
  // being renumbered.
  EXPECT_EQ(aria2.out, "http://a/f.flv\n  out=t - 03.flv\n");
  EXPECT_EQ(aria2.err, "polvane-links: aria2 cannot fetch HLS or DASH streams; left out rows 1, 2\n");
  ASSERT_EQ(service.targets().size(), 1u);
  // --quality 720 reaches the service as format=720 in the query.
  EXPECT_EQ(service.targets()[0].substr(0, 33), "/parse.php?flag=&format=720&kw=%7");

  const ChildRun ffmpeg = RunLinks({"--format", "ffmpeg", "--service", service.base(), "v"});
  EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err;
  // The ffmpeg script takes both HLS tracks as inputs and maps them into one copied .mp4.
  EXPECT_NE(ffmpeg.out.find("-i 'http://a/v.m3u8' -protocol_whitelist http,https,tcp,tls,crypto "
                            "-i 'http://a/a.m3u8' -map 0 -map 1 -c copy 't - 01.mp4'"),
            std::string::npos)
      << ffmpeg.out;
  // targets() keeps the queries of both runs, so the second run's query is at index 1 and goes
  // back to an empty format.
  ASSERT_EQ(service.targets().size(), 2u);
  EXPECT_EQ(service.targets()[1].substr(0, 30), "/parse.php?flag=&format=&kw=%7") << "best asks as before";
}

TEST(PolvaneLinks, DownloadsEveryRowWithItsHeaders) {
  FileServer files;
  // Both files are expected to be served only to requests carrying this Referer and User-Agent;
  // the rows pass the same pair as their headers.
  ServedFile guarded{DistinctBytes(200000)};
  guarded.referer = "http://page/";
  guarded.userAgent = "Agent 1";
  files.Add("/1.mp4", guarded);
  files.Add("/2.mp4", guarded);
  FakeService service;
  const std::string headers = "Referer: http://page/\nUser-Agent: Agent 1\n";
  service.SetPage(AnswerPage(Gbk("标题"), {{files.base() + "/1.mp4", headers}, {files.base() + "/2.mp4", headers}}));
  // The process id keeps the directories of concurrent test runs apart.
  const std::string directory = testing::TempDir() + "links-download-" + std::to_string(getpid());
  const ChildRun run = RunLinks({"--download", directory, "--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Standard output lists each complete file's path in row order, and standard error stays empty.
  EXPECT_EQ(run.out, directory + "/标题 - 01.mp4\n" + directory + "/标题 - 02.mp4\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadAll(directory + "/标题 - 02.mp4") == files.Content("/2.mp4"));
  std::remove((directory + "/标题 - 01.mp4").c_str());
  std::remove((directory + "/标题 - 02.mp4").c_str());
  rmdir(directory.c_str());

  // The same address without headers: the test expects the file server's 403 to be reported with
  // the file's path, exit status 1 and no .part file left behind.
  service.SetPage(AnswerPage(Gbk("标题"), {{files.base() + "/1.mp4", ""}}));
  const ChildRun refused = RunLinks({"--download", directory, "--service", service.base(), "v"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "polvane-links: " + directory + "/标题 - 01.mp4: HTTP 403\n");
  EXPECT_FALSE(FileExists(directory + "/标题 - 01.mp4.part"));
  rmdir(directory.c_str());
}

TEST(PolvaneLinks, DownloadsThroughTheProxyAtTheSpeedLimit) {
  FileServer files;
  // 300000 and 200000 bytes at a 2M limit, 2 * 1024 * 1024 bytes a second, together need only
  // about a quarter of a second.
  files.Add("/1.mp4", ServedFile{DistinctBytes(300000)});
  files.Add("/2.mp4", ServedFile{DistinctBytes(200000)});
  TestHttpServer proxy(ForwardRequest);
  FakeService service;
  service.SetPage(AnswerPage(Gbk("标题"), {{files.base() + "/1.mp4", ""}, {files.base() + "/2.mp4", ""}}));
  const std::string directory = testing::TempDir() + "links-proxy-" + std::to_string(getpid());
  const ChildRun run =
      RunLinks({"--download", directory, "--limit-rate", "2M", "--proxy",
                "http://127.0.0.1:" + std::to_string(proxy.port()), "--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, directory + "/标题 - 01.mp4\n" + directory + "/标题 - 02.mp4\n");
  EXPECT_TRUE(ReadAll(directory + "/标题 - 01.mp4") == files.Content("/1.mp4"));
  EXPECT_TRUE(ReadAll(directory + "/标题 - 02.mp4") == files.Content("/2.mp4"));
  // Every request for the files went through the proxy.
  int proxied = 0;
  // A request through an HTTP proxy names the full address as its target, so those starting with
  // the file server's base are the downloads; their count must equal what the file server saw, and
  // be at least one per file.
  for (const TestHttpServer::Request& request : proxy.requests()) {
    if (request.target.rfind(files.base() + "/", 0) == 0) ++proxied;
  }
  EXPECT_EQ(proxied, files.RequestCount("/1.mp4") + files.RequestCount("/2.mp4"));
  EXPECT_GE(proxied, 2);
  std::remove((directory + "/标题 - 01.mp4").c_str());
  std::remove((directory + "/标题 - 02.mp4").c_str());
  rmdir(directory.c_str());

  // An unreadable rate and a socks4 proxy, whose scheme is not among http, https, socks5 and
  // socks5h, are usage errors with exit status 2.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--limit-rate", "fast", "v"}, {"--proxy", "socks4://h:1080", "v"}}) {
    const ChildRun refused = RunLinks(arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("usage: polvane-links"), std::string::npos) << refused.err;
  }
}

TEST(PolvaneLinks, SigtermKeepsWhatArrivedAndTheNextRunFetchesOnlyTheRest) {
  // One MiB served at 256 KiB a second takes about four seconds, which leaves time to stop the
  // download part way.
  const ServedFile content{DistinctBytes(1 << 20)};
  ServedFile slow = content;
  slow.bytesPerSecond = 256 << 10;
  FileServer files;
  files.Add("/v.mp4", slow);
  FakeService service;
  service.SetPage(AnswerPage("t", {{files.base() + "/v.mp4", ""}}));
  const std::string directory = testing::TempDir() + "links-stop-" + std::to_string(getpid());
  const std::string part = directory + "/t - 01.mp4.part";
  const std::string err = directory + ".err";
  const pid_t child = fork();
  // In the child, standard output is thrown away and standard error goes to a file the parent
  // reads later; if execl fails, _exit(127) ends the child without running the parent's exit
  // handlers.
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    execl(POLVANE_LINKS_PATH, POLVANE_LINKS_PATH, "--download", directory.c_str(), "--service", service.base().c_str(),
          "v", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until at least 64 KiB has reached the .part file, or 30 seconds pass, before sending the
  // signal.
  while (ReadAll(part).size() < (64u << 10) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // A clean stop is a normal exit with status 1 and a message, not death by the signal.
  ASSERT_TRUE(WIFEXITED(status)) << "killed instead of stopping cleanly";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadAll(err).find("stopped by SIGTERM"), std::string::npos) << ReadAll(err);
  // The .ranges note is read against the .part file's size; each range that got bytes becomes an
  // inclusive span from start to start + got - 1, so start 0 with got 65536 gives 0-65535.
  const std::optional<RangeRecord> record =
      ParseRangeRecord(ReadAll(part + ".ranges"), static_cast<std::int64_t>(ReadAll(part).size()));
  ASSERT_TRUE(record) << "no note of what arrived";
  std::vector<std::pair<std::int64_t, std::int64_t>> kept;
  for (const NotedRange& range : record->ranges) {
    if (range.got > 0) kept.push_back({range.start, range.start + range.got - 1});
  }
  ASSERT_FALSE(kept.empty());

  // A fresh server at full speed with the same bytes, so its request log holds only the second
  // run's requests.
  FileServer again;
  again.Add("/v.mp4", content);
  service.SetPage(AnswerPage("t", {{again.base() + "/v.mp4", ""}}));
  const ChildRun run = RunLinks({"--download", directory, "--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, directory + "/t - 01.mp4\n");
  EXPECT_TRUE(ReadAll(directory + "/t - 01.mp4") == again.Content("/v.mp4"));
  for (const TestHttpServer::Request& request : again.server().requests()) {
    // The defaults cover an open-ended Range such as bytes=65536-, where sscanf fills only first
    // and last stays at the final byte; the assertion also requires every request to carry a Range
    // header.
    long long first = 0, last = (1 << 20) - 1;
    const std::string range = RequestHeader(request, "Range");
    ASSERT_GE(std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last), 1) << range;
    // No requested span may overlap a span kept from the stopped run, so nothing already on disk
    // is fetched twice.
    for (const auto& [keptFirst, keptLast] : kept) {
      EXPECT_TRUE(last < keptFirst || first > keptLast) << range << " kept " << keptFirst << "-" << keptLast;
    }
  }
  std::filesystem::remove_all(directory);
  std::remove(err.c_str());
}

}  // namespace
