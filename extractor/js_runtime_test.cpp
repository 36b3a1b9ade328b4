/*
 * Tests the runtime question at three levels: the header parser against a table of outputs,
 * FindJsRuntime with a scripted asker that records each command, and a full ExtractorSelection
 * probe against a shell script that prints a chosen header. Each table row runs under SCOPED_TRACE
 * so a failure names its case.
 */
#include "extractor/js_runtime.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "extractor/extractor_choice.h"
#include "platform/system.h"
#include "testing/test_folder.h"

namespace {

TEST(JsRuntime, ReadsTheExtractorsVerboseHeader) {
  const struct {
    const char* name;
    std::string output;
    // An empty version shows as two blanks, as in "deno  unsupported"; nullopt means no header
    // line at all.
    std::optional<std::vector<std::string>> listed;  // "name version supported|unsupported"
  } cases[] = {
      {"node 20, unsupported", "[debug] Optional libraries: none\n[debug] JS runtimes: node-20.20.2 (unsupported)\n",
       std::vector<std::string>{"node 20.20.2 unsupported"}},
      {"several", "[debug] JS runtimes: bun-1.2.11, deno-2.9.6, node-20.20.2 (unsupported)\n[debug] Proxy map: {}\n",
       std::vector<std::string>{"bun 1.2.11 supported", "deno 2.9.6 supported", "node 20.20.2 unsupported"}},
      {"QuickJS with a dated version", "[debug] JS runtimes: quickjs-2024-01-13\n",
       std::vector<std::string>{"quickjs 2024-01-13 supported"}},
      {"QuickJS-ng", "[debug] JS runtimes: quickjs-ng-0.10.1\n", std::vector<std::string>{"quickjs 0.10.1 supported"}},
      {"a runtime this release does not know", "[debug] JS runtimes: deno (unknown)\n",
       std::vector<std::string>{"deno  unsupported"}},
      {"none found", "[debug] JS runtimes: none\n", std::vector<std::string>{}},
      {"none told", "[debug] JS runtimes: none (disabled)\r\n", std::vector<std::string>{}},
      {"a release that knows none",
       "[debug] Command-line config: ['-v', '--no-js-runtimes', '--js-runtimes', 'node']\n"
       "yt-dlp: error: no such option: --no-js-runtimes\n",
       std::nullopt},
      {"the words elsewhere on a line", "WARNING: the JS runtimes: node-22.0.0 line\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::optional<std::vector<ListedJsRuntime>> listed = ReadJsRuntimesLine(row.output);
    // Presence must match first, since an empty list and no list are different answers: "none"
    // gives an empty list, no line gives nothing.
    ASSERT_EQ(listed.has_value(), row.listed.has_value());
    if (!listed) continue;
    std::vector<std::string> read;
    for (const ListedJsRuntime& runtime : *listed) {
      read.push_back(runtime.name + " " + runtime.version + (runtime.supported ? " supported" : " unsupported"));
    }
    EXPECT_EQ(read, *row.listed);
  }
}

TEST(JsRuntime, TakesWhatTheExtractorSupportsInItsOrderThenTheOwnCopy) {
  const struct {
    const char* name;
    std::string pathHeader;  // the answer about the runtimes on PATH
    std::string ownHeader;   // the answer about the own deno; empty: must not be asked
    std::string ownDeno;
    bool known;
    std::string runtime;  // DescribeJsRuntime, empty: none
    std::vector<std::string> arguments;
  } cases[] = {
      {"deno before node", "[debug] JS runtimes: node-22.1.0, deno-2.3.0\n", "", "/own/deno", true, "deno 2.3.0",
       {"--no-js-runtimes", "--js-runtimes", "deno"}},
      {"an unsupported deno is passed over", "[debug] JS runtimes: deno-2.1.0 (unsupported), bun-1.2.11\n", "",
       "/own/deno", true, "bun 1.2.11", {"--no-js-runtimes", "--js-runtimes", "bun"}},
      {"node 20 refused: the own deno", "[debug] JS runtimes: node-20.20.2 (unsupported)\n",
       "[debug] JS runtimes: deno-2.9.6\n", "/own/deno", true, "deno 2.9.6, own copy",
       {"--no-js-runtimes", "--js-runtimes", "deno:/own/deno"}},
      {"node 20 refused, the own deno refused too", "[debug] JS runtimes: node-20.20.2 (unsupported)\n",
       "[debug] JS runtimes: deno-1.46.3 (unsupported)\n", "/own/deno", true, "", {}},
      {"node 20 refused, no own deno", "[debug] JS runtimes: node-20.20.2 (unsupported)\n", "", "", true, "", {}},
      {"a release that knows none is asked once", "yt-dlp: error: no such option: --no-js-runtimes\n", "",
       "/own/deno", false, "", {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<std::string>> asked;
    // Answers the first command with pathHeader and every later one with ownHeader, recording each
    // command so the test can check how many were asked and what.
    const auto ask = [&](const std::vector<std::string>& command) -> std::optional<std::string> {
      asked.push_back(command);
      return asked.size() == 1 ? row.pathHeader : row.ownHeader;
    };
    const JsRuntimeChoice choice = FindJsRuntime("/x/yt-dlp", row.ownDeno, ask);
    EXPECT_EQ(choice.known, row.known);
    // An absent runtime compares as the empty string and the empty argument list, the table's way
    // of saying none was chosen.
    EXPECT_EQ(choice.runtime ? DescribeJsRuntime(*choice.runtime) : std::string(), row.runtime);
    EXPECT_EQ(choice.runtime ? JsRuntimeArguments(*choice.runtime) : std::vector<std::string>(), row.arguments);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], JsRuntimeQuestion("/x/yt-dlp", {"deno", "node", "quickjs", "bun"}));
    // An empty ownHeader doubles as the expectation that only the PATH question was asked; in
    // "node 20 refused, no own deno" that holds because ownDeno is empty, and in the last row
    // because no header line was found.
    EXPECT_EQ(asked.size(), row.ownHeader.empty() ? 1u : 2u);
    if (asked.size() == 2) {
      EXPECT_EQ(asked[1], JsRuntimeQuestion("/x/yt-dlp", {"deno:" + row.ownDeno}));
    }
  }
}

// A stand-in extractor: prints a version for --version and, with -v, the
// header line `header` on standard error before failing for want of an
// address, as a real release does.
std::string WriteHeaderExtractor(const TestFolder& folder, const std::string& header) {
  // The script answers --version itself; otherwise it appends its arguments to the file "asked",
  // prints the header to standard error between two other lines and exits 2, so the asker must
  // accept a failing run.
  const std::string script =
      "#!/bin/sh\n"
      "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 2099.01.01; exit 0; }; done\n"
      "echo \"$@\" >> '" + folder.In("asked") + "'\n"
      "echo '[debug] yt-dlp version stable@2099.01.01' >&2\n"
      "echo '" + header + "' >&2\n"
      "echo 'yt-dlp: error: You must provide at least one URL.' >&2\n"
      "exit 2\n";
  const std::string path = folder.Put("yt-dlp", script);
  // An empty path tells the caller the script could not be written or made executable, and the
  // test then stops at ASSERT_FALSE.
  if (path.empty() || ::chmod(path.c_str(), 0755) != 0) return std::string();
  return path;
}

// Checks through ExtractorSelection that the chosen arguments follow the header: the unsupported
// node gives no arguments and noJsRuntime, and the supported one gives "--no-js-runtimes
// --js-runtimes node".
TEST(JsRuntime, ANodeTheExtractorCallsUnsupportedIsNeverPassed) {
  TestFolder folder("js-runtime");
  const struct {
    const char* name;
    std::string header;
    std::vector<std::string> arguments;
    bool noJsRuntime;
  } cases[] = {
      {"node 20, unsupported", "[debug] JS runtimes: node-20.20.2 (unsupported)", {}, true},
      {"node 22, supported", "[debug] JS runtimes: node-22.12.0", {"--no-js-runtimes", "--js-runtimes", "node"},
       false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string extractor = WriteHeaderExtractor(folder, row.header);
    ASSERT_FALSE(extractor.empty());
    ExtractorSelection::Settings settings;
    settings.explicitProgram = extractor;
    settings.systemProgram = folder.In("no-system-yt-dlp");
    settings.log = nullptr;
    ExtractorSelection selection(settings);
    selection.Probe();
    const ChosenExtractor chosen = selection.Current();
    EXPECT_EQ(chosen.version, "2099.01.01");
    EXPECT_EQ(chosen.arguments, row.arguments);
    EXPECT_EQ(chosen.noJsRuntime, row.noJsRuntime);
    const std::string asked = Content(folder.In("asked"));
    // The script logs its arguments without its own path, so the first question appears from -v
    // on; the check needs only the deno and node pairs, in that order.
    EXPECT_NE(asked.find("-v --no-js-runtimes --js-runtimes deno --js-runtimes node"), std::string::npos) << asked;
  }
}

}  // namespace
