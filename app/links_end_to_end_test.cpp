// polvane-links run as a program against a stand-in service.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "analysis/fake_service.h"
#include "text/gbk_literal.h"

namespace {

// The outcome of one run: the exit status, or -1 when the program did not exit normally, and all
// it wrote to standard output and standard error.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, so output
// that was never written reads as no output.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs polvane-links with the arguments; its standard output goes to
// `outputPath` when one is given.
ProgramRun RunLinks(const std::vector<std::string>& arguments, const std::string& outputPath = "") {
  // Tests run side by side in separate processes: each has files of its own.
  const std::string stem = testing::TempDir() + "links-" + std::to_string(getpid());
  const std::string outPath = stem + ".out";
  const std::string errPath = stem + ".err";
  // The child points its own streams at files and then replaces itself with the program, so the
  // test process keeps its own streams.
  pid_t child = fork();
  if (child == 0) {
    // When the caller names a path such as /dev/full, standard output goes there and not to the
    // .out file, so `out` is then not the program's output.
    std::freopen(outputPath.empty() ? outPath.c_str() : outputPath.c_str(), "w", stdout);
    std::freopen(errPath.c_str(), "w", stderr);
    // execv takes mutable char pointers ending in a null. The argument strings stay valid until
    // exec replaces the process.
    std::vector<char*> argv = {const_cast<char*>(POLVANE_LINKS_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(POLVANE_LINKS_PATH, argv.data());
    // Reached only when execv fails. _exit skips the test framework's exit handlers in the forked
    // copy, and 127 shows up as the run's exit code.
    _exit(127);
  }
  int status = 0;
  // The files are read only after this child has ended, so they hold everything it wrote.
  waitpid(child, &status, 0);
  ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(outPath), ReadAll(errPath)};
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}

// Builds an answer page as the service sends it. A script line sets the title, whose text before
// the fixed suffix becomes the row title, and there is one anchor per link.
std::string Page(const std::string& title, const std::vector<std::string>& links) {
  std::string page = "document.title = \"" + title + "- FLVCD" + Gbk("硕鼠官网") + "|FLV" + Gbk("下载") + "\";\n";
  for (const std::string& link : links) page += "<a href=\"" + link + "\" target=\"_blank\">x</a>\n";
  return page;
}

TEST(PolvaneLinks, PrintsRowsAsTabSeparatedLines) {
  FakeService service;
  // The middle link is not among the expected rows, and the numbering goes on without it: the rows
  // are 1 and 2.
  service.SetPage(Page(Gbk("标题"), {"http://a/1", "http://taobao/x", "http://a/2"}));
  const ProgramRun run = RunLinks({"--service", service.base(), "http://v/1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t标题\thttp://a/1\n2\t标题\thttp://a/2\n");
  ASSERT_EQ(service.targets().size(), 1u);
  // Only the start of the request is checked: after kw= the address is percent-escaped from its
  // first letter on.
  EXPECT_EQ(service.targets()[0].substr(0, 30), "/parse.php?flag=&format=&kw=%6");
}

TEST(PolvaneLinks, PrintsJson) {
  FakeService service;
  // Quotes and backslashes in both the title and the address must come out escaped in the single
  // JSON object.
  service.SetPage(Page("a\"b\\c", {"http://a/1?x=\"y\""}));
  const ProgramRun run = RunLinks({"--json", "--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "[\n  {\"id\": 1, \"title\": \"a\\\"b\\\\c\", \"address\": \"http://a/1?x=\\\"y\\\"\"}\n]\n");
}

TEST(PolvaneLinks, SaysWhyNothingWasFound) {
  FakeService service;
  service.SetPage(Page("t", {}));
  ProgramRun run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // A service puts its reason in the title.
  EXPECT_EQ(run.err, "polvane-links: the answer holds no download links; the service says: t\n");

  // A page without the title line gives the shorter message, with no reason from the service.
  service.SetPage("<html>nothing here</html>");
  run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: the answer holds no download links\n");

  service.SetPage("");
  run = RunLinks({"--service", service.base(), "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: the service gave an empty answer\n");

  // A silent service with a one-second limit keeps this case short and checks the timeout message.
  service.SetSilent(true);
  run = RunLinks({"--service", service.base(), "--time-limit", "1", "v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "polvane-links: no answer from the service within the time limit\n");
}

TEST(PolvaneLinks, AddressesAndTitlesStayOnTheirRowInUtf8) {
  FakeService service;
  // The title holds a tab and a line feed. They are written as \t and \n, so the row stays one
  // line of three fields, and the GBK text comes out as UTF-8.
  service.SetPage(Page(Gbk("第一\t集\n"), {"http://a/" + Gbk("视频") + ".flv"}));
  const ProgramRun run = RunLinks({"--service", service.base(), "http://v/1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1\t第一\\t集\\n\thttp://a/视频.flv\n");
}

TEST(PolvaneLinks, AFailedWriteIsAnError) {
  FakeService service;
  service.SetPage(Page("t", {"http://a/1"}));
  // Writing to /dev/full fails, so the run must report it and exit 1 even though links were found.
  const ProgramRun run = RunLinks({"--service", service.base(), "v"}, "/dev/full");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write the rows"), std::string::npos) << run.err;
}

TEST(PolvaneLinks, UsageErrorsAndHelp) {
  // An empty ADDRESS is a usage error whether it stands alone or follows "--".
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{""}, {"--", ""}}) {
    const ProgramRun empty = RunLinks(arguments);
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("ADDRESS is empty"), std::string::npos) << empty.err;
  }
  ProgramRun run = RunLinks({});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage: polvane-links"), std::string::npos);
  // A service address that is not an http URL is a usage error, exit 2.
  run = RunLinks({"--service", "nonsense", "v"});
  EXPECT_EQ(run.exitCode, 2);
  run = RunLinks({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // rfind at position 0 checks that the help text begins standard output.
  EXPECT_EQ(run.out.rfind("usage: polvane-links", 0), 0u);
}

}  // namespace
