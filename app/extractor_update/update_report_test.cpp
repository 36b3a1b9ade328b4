/*
 * Table tests for the report: each row feeds its lines through ReadUpdateLine into a fresh report
 * and checks the texts the program would show. The first table follows the stages through the
 * progress text and the percentage. The second covers the final box for successes, failures and
 * the runtime's lines, with the exit code and the last error line the program would pass.
 */
#include "app/extractor_update/update_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fresh report for each call, so rows never share fields.
UpdateReport Read(const std::vector<std::string>& lines) {
  UpdateReport report;
  for (const std::string& line : lines) ReadUpdateLine(line, report);
  return report;
}

TEST(UpdateReport, FollowsTheStages) {
  // Each row holds its lines, the expected dialog text and the percentage: 33 for 1048576 of
  // 3145728 bytes, -1 when the size is given as -1, and 100 once installing begins.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string text;
    int percent;
  } cases[] = {
      {"nothing yet", {}, "正在更新解析器…", -1},
      {"waiting", {"progress: waiting"}, "正在等待另一个更新结束…", -1},
      {"checking", {"progress: waiting", "progress: checking"}, "正在检查最新版本…", -1},
      {"downloading", {"progress: checking", "progress: downloading 1048576 3145728"},
       "正在下载解析器… 1.0 MB / 3.0 MB", 33},
      {"downloading, size untold", {"progress: downloading 524288 -1"}, "正在下载解析器… 0.5 MB", -1},
      {"installing", {"progress: downloading 3145728 3145728", "progress: installing"}, "正在校验并安装…", 100},
      {"other lines change nothing", {"progress: checking", "something else", ""}, "正在检查最新版本…", -1},
  };
  // The "other lines change nothing" row shows that an unknown line and an empty line leave the
  // checking stage in place.
  for (const auto& row : cases) {
    // SCOPED_TRACE adds the row's name to any failure reported inside this iteration.
    SCOPED_TRACE(row.name);
    // Only the stage and the download numbers matter to the two functions checked here.
    const UpdateReport report = Read(row.lines);
    EXPECT_EQ(UpdateProgressText(report), row.text);
    EXPECT_EQ(UpdatePercent(report), row.percent);
  }
}

TEST(UpdateReport, SaysWhatHappenedAndWhichVersionRuns) {
  // Rows pair lines with an exit code and a last error line; -1 stands for a program that could
  // not be run or was killed.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int exitCode;
    // When the error line is empty, no blank line and no error text are appended to the expected
    // text.
    std::string errorLine;
    std::string text;
  } cases[] = {
      {"updated",
       {"old: 2023.03.04 /usr/bin/yt-dlp (system)", "new: 2099.01.01 /home/u/.local/share/polvane/extractor/yt-dlp (own copy)",
        "result: updated"},
       0, "", "解析器已更新：2023.03.04 → 2099.01.01\n现在使用：解析器版本 2099.01.01（Polvane 自带的副本）"},
      {"current",
       {"old: 2099.01.01 /x/yt-dlp (own copy)", "new: 2099.01.01 /x/yt-dlp (own copy)", "result: current"}, 0, "",
       "解析器已是最新版本。\n现在使用：解析器版本 2099.01.01（Polvane 自带的副本）"},
      {"mirror down",
       {"old: 2023.03.04 /usr/bin/yt-dlp (system)", "new: 2023.03.04 /usr/bin/yt-dlp (system)", "result: no-sums"}, 1,
       "polvane-service: the extractor was not updated: HTTP 503",
       "解析器更新失败：无法取得最新版本的校验和：网络不通，或更新地址无法访问\n现在使用：解析器版本 2023.03.04（系统安装的 "
       "yt-dlp）\n\npolvane-service: the extractor was not updated: HTTP 503"},
      {"checksum", {"new: none yt-dlp (system)", "result: checksum-mismatch"}, 1, "",
       "解析器更新失败：下载的文件与校验和不符，已丢弃\n现在使用：没有可用的解析器"},
      {"an older release",
       {"old: 2099.01.01 /x/yt-dlp-2099.01.01 (own copy)", "new: 2099.01.01 /x/yt-dlp-2099.01.01 (own copy)",
        "result: older"},
       1, "", "解析器更新失败：更新地址上的版本比现有的旧，没有安装\n现在使用：解析器版本 2099.01.01（Polvane 自带的副本）"},
      {"not run at all", {}, -1, "", "解析器更新失败：无法运行 polvane-service"},
      {"a result word with a failing exit", {"result: updated"}, 1, "", "解析器更新失败：无法运行 polvane-service"},
      {"the own deno brought too",
       {"old: 2099.06.01 /usr/bin/yt-dlp (system)", "new: 2099.06.01 /usr/bin/yt-dlp (system)", "result: current",
        "runtime: deno 2.9.6, own copy", "runtime-result: updated"},
       0, "",
       "解析器已是最新版本。\n现在使用：解析器版本 2099.06.01（系统安装的 yt-dlp）\nJavaScript 运行环境：deno 2.9.6（Polvane 自带）"},
      {"a runtime on the machine",
       {"new: 2099.06.01 /usr/bin/yt-dlp (system)", "result: current", "runtime: node 22.1.0",
        "runtime-result: not-needed"},
       0, "", "解析器已是最新版本。\n现在使用：解析器版本 2099.06.01（系统安装的 yt-dlp）\nJavaScript 运行环境：node 22.1.0（本机安装）"},
      {"the extractor updated, the own deno not",
       {"old: 2023.03.04 /usr/bin/yt-dlp (system)", "new: 2099.01.01 /x/yt-dlp (own copy)", "result: updated",
        "runtime: none the extractor supports", "runtime-result: checksum-mismatch"},
       1, "polvane-service: the JavaScript runtime was not updated: mismatch",
       "解析器已更新：2023.03.04 → 2099.01.01\n现在使用：解析器版本 2099.01.01（Polvane 自带的副本）\nJavaScript "
       "运行环境：没有解析器支持的（有的网站需要）\nJavaScript 运行环境（deno）更新失败：下载的文件与校验和不符，已丢弃\n\n"
       "polvane-service: the JavaScript runtime was not updated: mismatch"},
      {"both failed",
       {"new: 2023.03.04 /usr/bin/yt-dlp (system)", "result: no-sums", "runtime: none (the extractor takes none)",
        "runtime-result: not-needed"},
       1, "", "解析器更新失败：无法取得最新版本的校验和：网络不通，或更新地址无法访问\n现在使用：解析器版本 2023.03.04（系统安装的 yt-dlp）\nJavaScript 运行环境：解析器不需要"},
  };
  // "a result word with a failing exit" shows that exit 1 without a runtime-result line makes even
  // "updated" a could-not-run failure, while "the extractor updated, the own deno not" keeps the
  // success text with exit 1, because a runtime-result line came.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each call reads its row's lines into a new report, so an earlier row's runtime fields never
    // carry over.
    EXPECT_EQ(UpdateResultText(Read(row.lines), row.exitCode, row.errorLine), row.text);
  }
}

}  // namespace
