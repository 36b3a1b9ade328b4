/*
 * Turns the update program's standard output into an UpdateReport, and the report into Chinese
 * texts for the dialog and the final box. ReadUpdateLine recognises each line by its prefix and
 * fills one field; a later line of the same kind overwrites an earlier one. UpdateProgressText and
 * UpdatePercent read the stage fields while output arrives, and UpdateResultText reads the rest
 * once the program has ended. The helpers in the anonymous namespaces render sizes, versions,
 * origins and result words.
 */
#include "app/extractor_update/update_report.h"

#include <cstdio>
#include <cstdlib>

namespace {

// On a match `into` gets the rest of the line, even an empty rest; without a match `into` is left
// as it was.
bool Take(std::string_view line, std::string_view prefix, std::string& into) {
  if (!line.starts_with(prefix)) return false;
  into = std::string(line.substr(prefix.size()));
  return true;
}

// "3.0 MB" style sizes.
std::string Megabytes(std::int64_t bytes) {
  char text[32];
  // Divides by 1048576, so 1048576 bytes gives "1.0 MB" and 524288 gives "0.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The version and, in words, where it lies, from "VERSION PROGRAM (ORIGIN)".
std::string InUse(const std::string& description) {
  // Without a blank, find gives npos and substr takes the whole text as the version.
  const std::size_t blank = description.find(' ');
  const std::string version = description.substr(0, blank);
  // An empty text, or "none" as the version, means no extractor is available, and no origin is
  // added.
  if (version.empty() || version == "none") return "没有可用的解析器";
  std::string where;
  // An origin other than these three adds nothing, which leaves just the version.
  if (description.ends_with("(own copy)")) {
    where = "（Polvane 自带的副本）";
  } else if (description.ends_with("(system)")) {
    where = "（系统安装的 yt-dlp）";
  } else if (description.ends_with("(--extractor)")) {
    where = "（--extractor 指定）";
  }
  return "解析器版本 " + version + where;
}

// The runtime in words, from "deno 2.9.6, own copy", "node 22.1.0",
// "none the extractor supports" or "none (the extractor takes none)".
std::string RuntimeInUse(const std::string& description) {
  // The longer "none ..." form is tested first, since it also starts with "none".
  if (description.starts_with("none the extractor supports")) return "没有解析器支持的（有的网站需要）";
  if (description.starts_with("none")) return "解析器不需要";
  const std::string ownMark = ", own copy";
  if (description.ends_with(ownMark)) {
    // "deno 2.9.6, own copy" becomes "deno 2.9.6（Polvane 自带）".
    return description.substr(0, description.size() - ownMark.size()) + "（Polvane 自带）";
  }
  return description + "（本机安装）";
}

bool Fine(const std::string& result) { return result == "updated" || result == "current"; }

std::string Version(const std::string& description) { return description.substr(0, description.find(' ')); }

// `what` is used only for "not-listed"; any unknown word, an empty one included, falls through to
// the could-not-run text.
std::string FailureReason(const std::string& result, const std::string& what = "解析器") {
  if (result == "no-sums") return "无法取得最新版本的校验和：网络不通，或更新地址无法访问";
  if (result == "not-listed") return "更新地址上没有找到" + what;
  if (result == "download-failed") return "下载没有完成";
  if (result == "checksum-mismatch") return "下载的文件与校验和不符，已丢弃";
  if (result == "does-not-start") return "新版本无法运行，仍使用原来的版本";
  if (result == "not-writable") return "无法写入解析器所在的文件夹";
  if (result == "older") return "更新地址上的版本比现有的旧，没有安装";
  if (result == "busy") return "另一个更新正在进行，请稍后再试";
  if (result == "stopped") return "更新被中断";
  return "无法运行 polvane-service";
}

}  // namespace

void ReadUpdateLine(std::string_view line, UpdateReport& report) {
  std::string progress;
  if (Take(line, "progress: ", progress)) {
    // The stage is the first word: for "downloading 1048576 3145728" it is "downloading".
    const std::size_t blank = progress.find(' ');
    report.stage = progress.substr(0, blank);
    if (report.stage == "downloading" && blank != std::string::npos) {
      char* end = nullptr;
      // strtoll leaves `end` just past the first number, so the second parse starts there; a
      // missing second number gives 0, which UpdatePercent treats as unknown.
      report.received = std::strtoll(progress.c_str() + blank + 1, &end, 10);
      report.expected = std::strtoll(end, nullptr, 10);
    }
    return;
  }
  // Take returns false without touching the field when the prefix differs, so each || chain tries
  // the prefixes in turn and stops at the first match.
  if (Take(line, "old: ", report.before) || Take(line, "new: ", report.after)) return;
  if (Take(line, "runtime: ", report.runtime) || Take(line, "runtime-result: ", report.runtimeResult)) return;
  Take(line, "result: ", report.result);
}

int UpdatePercent(const UpdateReport& report) {
  // Installing counts as 100, whatever the download numbers were.
  if (report.stage == "installing") return 100;
  if (report.stage != "downloading" || report.expected <= 0) return -1;
  // 1048576 * 100 / 3145728 = 33 by integer division; the clamp keeps an over-report at 100 and a
  // negative count at 0.
  const std::int64_t percent = report.received * 100 / report.expected;
  return static_cast<int>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

std::string UpdateProgressText(const UpdateReport& report) {
  if (report.stage == "waiting") return "正在等待另一个更新结束…";
  if (report.stage == "checking") return "正在检查最新版本…";
  if (report.stage == "downloading") {
    std::string text = "正在下载解析器… " + Megabytes(report.received);
    // An expected size of -1 or 0 leaves out the " / total" part.
    if (report.expected > 0) text += " / " + Megabytes(report.expected);
    return text;
  }
  if (report.stage == "installing") return "正在校验并安装…";
  return "正在更新解析器…";
}

namespace {

// The runtime's lines: the one in use, and a failed update of the own deno.
std::string RuntimeText(const UpdateReport& report) {
  // Without a runtime-result line nothing about the runtime is shown, even when a runtime line
  // came.
  if (report.runtimeResult.empty()) return std::string();
  std::string text = "\nJavaScript 运行环境：" + RuntimeInUse(report.runtime);
  // "not-needed" is not a success word, so it is excluded by name to keep it from being reported
  // as a failure.
  if (report.runtimeResult != "not-needed" && !Fine(report.runtimeResult)) {
    text += "\nJavaScript 运行环境（deno）更新失败：" + FailureReason(report.runtimeResult, " deno");
  }
  return text;
}

}  // namespace

std::string UpdateResultText(const UpdateReport& report, int exitCode, std::string_view errorLine) {
  // Only the runtime may have failed when the extractor's result is fine.
  const bool ran = exitCode == 0 || (exitCode == 1 && !report.runtimeResult.empty());
  if (ran && Fine(report.result)) {
    std::string text = report.result == "updated" ? "解析器已更新：" + Version(report.before) + " → " +
                                                        Version(report.after) + "\n现在使用：" + InUse(report.after)
                                                  : "解析器已是最新版本。\n现在使用：" + InUse(report.after);
    text += RuntimeText(report);
    if (exitCode != 0 && !errorLine.empty()) text += "\n\n" + std::string(errorLine);
    return text;
  }
  // This path also takes a success word from a run that does not count, such as "updated" with
  // exit 1 and no runtime-result line.
  std::string text = "解析器更新失败：" + FailureReason(report.result);
  if (!report.after.empty()) text += "\n现在使用：" + InUse(report.after);
  // With exit 1 the runtime lines still follow: the "both failed" case ends with "JavaScript
  // 运行环境：解析器不需要".
  if (exitCode == 1) text += RuntimeText(report);
  if (!errorLine.empty()) text += "\n\n" + std::string(errorLine);
  return text;
}
