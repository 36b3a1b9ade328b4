/*
 * Turns one page address into an answer page. ExtractorArguments builds the command, and Extract
 * runs it through the worker pool or a fresh process, reads the JSON, turns each video's items
 * into links through MakeVideoLinks and writes the page within the bounds. Every failure goes
 * through Failed, so it yields a page with found false. FromExtractorFailure sorts extractor
 * failures by run status, and WithVersion names the version where it is known. One deadline, set
 * before the run, also limits the playlist fetches that MakeVideoLinks makes.
 */
#include "service/extraction.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "analysis/analysis_access.h"
#include "service/answer_writer.h"
#include "extractor/extractor_json.h"
#include "extractor/extractor_run.h"
#include "extractor/extractor_version.h"
#include "extractor/worker_pool.h"
#include "extractor/quality_format.h"
#include "service/login_needed.h"
#include "service/row_cookies.h"
#include "service/stream_links.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSocketTimeoutSeconds = 15;
constexpr std::size_t kMaxFormatBytes = 200;

Extraction Failed(std::string_view reason, std::string_view detail = {}) {
  return Extraction{FailurePage(reason, detail), false};
}

// Whole seconds to the deadline, truncated toward zero (1.9 s left gives 1) and negative once it
// has passed.
int SecondsLeft(Clock::time_point deadline) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now()).count());
}

Extraction TooManyLinks(const AnswerBounds& bounds) {
  return Failed("链接太多（超过 " + std::to_string(bounds.maxLinks) + " 个）");
}

// The reason, naming the extractor's version when it is known.
std::string WithVersion(std::string reason, const ExtractionSettings& settings) {
  if (settings.extractorVersion.empty()) return reason;
  std::string note = ExtractorVersionNote(settings.extractorVersion, settings.today == 0 ? Today() : settings.today);
  if (settings.noJsRuntime) note += "，缺少解析器支持的 JavaScript 运行环境（如 deno），有的网站需要";
  return reason + "（" + note + "）";
}

// Only reached when the run did not exit or exited non-zero. A kExited run with a non-zero code
// leaves the switch and is judged by its last error line: a login request first, then an
// unsupported page, else a plain failure.
Extraction FromExtractorFailure(const RunResult& run, const ExtractionSettings& settings) {
  switch (run.status) {
    case RunStatus::kNotStarted:
      // ENOENT at the start means the program could not be found; when settings.missing names what
      // the machine lacks, that is named instead of the extractor.
      if (run.error == ENOENT && !settings.missing.empty()) {
        return Failed("没有安装 " + settings.missing + "，解析器无法运行，请用 apt-get install " + settings.missing + " 安装");
      }
      if (run.error == ENOENT) {
        return Failed("没有安装解析程序 " + settings.extractor + "，请用 apt-get install yt-dlp 安装");
      }
      return Failed("解析程序 " + settings.extractor + " 无法启动", std::strerror(run.error));
    case RunStatus::kTimedOut:
      return Failed(WithVersion("解析超时（" + std::to_string(settings.timeLimitSeconds) + " 秒）", settings),
                    run.lastErrorLine);
    case RunStatus::kOutputTooLarge:
      return Failed(WithVersion("解析程序的输出太大", settings));
    case RunStatus::kSignalled:
      return Failed(WithVersion("解析程序异常结束（信号 " + std::to_string(run.signal) + "）", settings),
                    run.lastErrorLine);
    case RunStatus::kWorkerFailed:
      return Failed(WithVersion("解析程序异常结束", settings), run.lastErrorLine);
    case RunStatus::kExited:
      break;
  }
  if (AsksForLogin(run.lastErrorLine)) return Failed(kLoginNeededTitle);
  if (run.lastErrorLine.find("Unsupported URL") != std::string::npos) {
    return Failed(WithVersion("不支持这个网页", settings), run.lastErrorLine);
  }
  return Failed(WithVersion("解析失败", settings), run.lastErrorLine);
}

}  // namespace

// Empty passes, since all_of holds on no characters; a space is not in the set, so a format such
// as "b --exec x" is refused.
bool FormatAccepted(std::string_view format) {
  if (format.size() > kMaxFormatBytes) return false;
  return std::all_of(format.begin(), format.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+-*/,.:_[]<>=!?()^$~|").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> ExtractorArguments(const ExtractionSettings& settings, std::string_view utf8Address,
                                            std::string_view format, const ExtractionAccess& access) {
  // The socket timeout never exceeds the whole time limit: the default 45 s gives 15, a 1 s limit
  // gives 1.
  const int socketTimeout = std::min(settings.timeLimitSeconds, kMaxSocketTimeoutSeconds);
  std::vector<std::string> arguments = {settings.extractor,
                                        "--no-config",
                                        "--no-warnings",
                                        "-J",
                                        "-f",
                                        ExtractorFormat(format),
                                        "--socket-timeout",
                                        std::to_string(socketTimeout)};
  arguments.insert(arguments.end(), settings.extraArguments.begin(), settings.extraArguments.end());
  if (!access.cookieFile.empty()) arguments.insert(arguments.end(), {"--cookies", access.cookieFile});
  if (!access.browser.empty()) arguments.insert(arguments.end(), {"--cookies-from-browser", access.browser});
  // An empty --proxy makes the extractor go direct, past the environment's proxy.
  if (!access.proxy.empty()) {
    // kDirectProxy becomes an empty --proxy value; any other proxy passes as given.
    arguments.insert(arguments.end(), {"--proxy", access.proxy == kDirectProxy ? std::string() : access.proxy});
  }
  // Everything after "--" is an operand, so an address starting with a dash is never read as an
  // option.
  arguments.push_back("--");
  arguments.push_back(std::string(utf8Address));
  return arguments;
}

Extraction Extract(std::string_view utf8Address, std::string_view format, const ExtractionSettings& settings,
                   PlaylistSource& playlists, const ExtractionAccess& access) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeLimitSeconds);
  const std::vector<std::string> arguments = ExtractorArguments(settings, utf8Address, format, access);
  const RunLimits limits{settings.timeLimitSeconds * 1000, settings.maxOutputBytes};
  const RunResult run =
      settings.workers != nullptr ? settings.workers->Run(arguments, limits) : RunExtractor(arguments, limits);
  if (run.status != RunStatus::kExited || run.exitCode != 0) return FromExtractorFailure(run, settings);
  ExtractorAnswer answer = ReadExtractorJson(run.output);
  if (!answer.readable) return Failed(WithVersion("解析程序的输出无法读取", settings), run.lastErrorLine);
  // Gets the current Unix time in seconds along with the login's cookies; done before links are
  // made, so each row's Cookie line is already narrowed.
  if (access.login) KeepLoginWhereItBelongs(answer.items, access.cookies, static_cast<long long>(std::time(nullptr)));
  const StreamQuality quality = QualityFromWord(format).value_or(StreamQuality::kBest);
  const std::function<int()> secondsLeft = [deadline] { return SecondsLeft(deadline); };
  std::vector<AnswerLink> links;
  // Groups adjacent items with the same video index: indices 0,0,1 give the groups [0,2) and
  // [2,3), labelled "1" and "2". Items of one video must be contiguous, otherwise each run of them
  // forms its own group.
  for (std::size_t first = 0; first < answer.items.size();) {
    std::size_t end = first + 1;
    while (end < answer.items.size() && answer.items[end].video == answer.items[first].video) ++end;
    const std::vector<MediaItem> video(answer.items.begin() + first, answer.items.begin() + end);
    VideoLinks made =
        MakeVideoLinks(video, quality, std::to_string(answer.items[first].video + 1), playlists, secondsLeft);
    if (!made.ok) return Failed(made.reason, made.detail);
    // Checked before appending each video's links, so the collected total never goes past
    // maxLinks.
    if (links.size() + made.links.size() > settings.bounds.maxLinks) return TooManyLinks(settings.bounds);
    links.insert(links.end(), std::make_move_iterator(made.links.begin()), std::make_move_iterator(made.links.end()));
    first = end;
  }
  if (links.empty()) return Failed(WithVersion("没有找到视频", settings), run.lastErrorLine);
  if (links.size() > settings.bounds.maxLinks) return TooManyLinks(settings.bounds);
  std::optional<std::string> page = BoundedAnswerPage(answer.title, links, settings.bounds);
  // The limit is shown in whole MiB, rounded down: a maxBytes of 1<<20 shows 1.
  if (!page) return Failed("回答太大（超过 " + std::to_string(settings.bounds.maxBytes >> 20) + " MiB）");
  return Extraction{std::move(*page), true};
}
