// What a failure's title says about the extractor that failed: its version,
// that an old one should be updated, what the machine lacks; and the
// arguments added for it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "analysis/address_rows.h"
#include "service/extraction.h"
#include "extractor/extractor_version.h"
#include "text/gbk_literal.h"

namespace {

// Answers every fetch with nothing; these cases fail before any playlist is asked for.
class NoPlaylists : public PlaylistSource {
 public:
  std::optional<std::string> Fetch(const std::string&, const HeaderFields&,
                                   int) override {
    return std::nullopt;
  }
};

TEST(ExtractionNote, NamesTheVersionAndWhatIsMissing) {
  // The PID in the name keeps concurrent test processes from sharing one script.
  const std::string script = testing::TempDir() + "failing-extractor-" + std::to_string(::getpid()) + ".sh";
  // Prints one line on stderr and exits 1, a kExited run with a non-zero code, so titles are the
  // plain failure followed by "：ERROR: boom".
  std::ofstream(script) << "#!/bin/sh\necho 'ERROR: boom' >&2\nexit 1\n";
  ::chmod(script.c_str(), 0755);
  // The cases set today relative to this release day: 10 days later the note only names the
  // version, 61 days later it also asks for an update.
  const std::int64_t released = *ReleaseDay("2025.12.01");
  const struct {
    const char* name;
    std::string version;
    std::int64_t today;
    bool noJsRuntime;
    std::string missing;
    std::string program;
    std::string title;
  } cases[] = {
      {"version unknown", "", released, false, "", script, "解析失败：ERROR: boom"},
      {"a recent one", "2025.12.01", released + 10, false, "", script, "解析失败（解析器版本 2025.12.01）：ERROR: boom"},
      {"an old one", "2025.12.01", released + 61, false, "", script,
       "解析失败（解析器版本 2025.12.01 已过旧，请更新解析器）：ERROR: boom"},
      {"no JavaScript runtime", "2025.12.01", released, true, "", script,
       "解析失败（解析器版本 2025.12.01，缺少解析器支持的 JavaScript 运行环境（如 deno），有的网站需要）：ERROR: "
       "boom"},
      {"python3 missing", "", released, false, "python3", testing::TempDir() + "no-such-extractor",
       "没有安装 python3，解析器无法运行，请用 apt-get install python3 安装"},
  };
  NoPlaylists playlists;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ExtractionSettings settings;
    // In the last case the program path does not exist, so the start fails with ENOENT and
    // settings.missing decides the title.
    settings.extractor = row.program;
    settings.extractorVersion = row.version;
    settings.today = row.today;
    settings.noJsRuntime = row.noJsRuntime;
    settings.missing = row.missing;
    const Extraction extraction = Extract("https://video.example/watch?v=1", "", settings, playlists);
    EXPECT_FALSE(extraction.found);
    EXPECT_EQ(ExtractRows(extraction.page).title, Gbk(row.title));
  }
  std::remove(script.c_str());
}

TEST(ExtractionNote, AddsTheExtractorsOwnArgumentsBeforeTheAddress) {
  ExtractionSettings settings;
  settings.extraArguments = {"--js-runtimes", "node"};
  const std::vector<std::string> arguments = ExtractorArguments(settings, "https://v/1", "");
  ASSERT_GE(arguments.size(), 4u);
  // With no access given, only "--" and the address follow the extra arguments.
  EXPECT_EQ(std::vector<std::string>(arguments.end() - 4, arguments.end()),
            (std::vector<std::string>{"--js-runtimes", "node", "--", "https://v/1"}));
}

}  // namespace
