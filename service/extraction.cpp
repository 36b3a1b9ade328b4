#include "service/extraction.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "service/answer_writer.h"
#include "service/extractor_json.h"
#include "service/extractor_run.h"
#include "service/extractor_version.h"
#include "service/hls_playlist.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBestSingleFile = "b";
constexpr int kMaxSocketTimeoutSeconds = 15;
constexpr std::size_t kMaxFormatBytes = 200;

Extraction Failed(std::string_view reason, std::string_view detail = {}) {
  return Extraction{FailurePage(reason, detail), false};
}

int SecondsLeft(Clock::time_point deadline) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now()).count());
}

Extraction TooManyLinks(const AnswerBounds& bounds) {
  return Failed("链接太多（超过 " + std::to_string(bounds.maxLinks) + " 个）");
}

bool IsHls(const MediaItem& item) { return item.protocol.rfind("m3u8", 0) == 0; }

// The segments of the HLS stream at `item.url`, following a master playlist
// to its best variant; on failure empty with `reason` and `detail` set.
std::vector<std::string> HlsSegments(const MediaItem& item, Clock::time_point deadline, PlaylistSource& playlists,
                                     std::string& reason, std::string& detail) {
  std::string address = item.url;
  for (int level = 0; level < 2; ++level) {
    const std::optional<std::string> text = playlists.Fetch(address, item.headers, std::max(1, SecondsLeft(deadline)));
    const HlsPlaylist playlist = text ? ReadHlsPlaylist(*text, address) : HlsPlaylist{};
    if (!playlist.valid) {
      reason = "无法读取 HLS 播放列表";
      detail = address;
      return {};
    }
    if (playlist.encrypted) {
      reason = "HLS 流已加密，分段连起来不是视频";
      return {};
    }
    if (!playlist.master) {
      if (playlist.segments.empty()) reason = "HLS 播放列表里没有分段";
      return playlist.segments;
    }
    address = playlist.bestVariant;
  }
  reason = "HLS 播放列表层次太多";
  return {};
}

// The reason, naming the extractor's version when it is known.
std::string WithVersion(std::string reason, const ExtractionSettings& settings) {
  if (settings.extractorVersion.empty()) return reason;
  std::string note = ExtractorVersionNote(settings.extractorVersion, settings.today == 0 ? Today() : settings.today);
  if (settings.noJsRuntime) note += "，缺少 JavaScript 运行环境（deno 2 或 node 20 以上），有的网站需要";
  return reason + "（" + note + "）";
}

Extraction FromExtractorFailure(const RunResult& run, const ExtractionSettings& settings) {
  switch (run.status) {
    case RunStatus::kNotStarted:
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
    case RunStatus::kExited:
      break;
  }
  if (run.lastErrorLine.find("Unsupported URL") != std::string::npos) {
    return Failed(WithVersion("不支持这个网页", settings), run.lastErrorLine);
  }
  return Failed(WithVersion("解析失败", settings), run.lastErrorLine);
}

}  // namespace

bool FormatAccepted(std::string_view format) {
  if (format.size() > kMaxFormatBytes) return false;
  return std::all_of(format.begin(), format.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+-*/,.:_[]<>=!?()^$~|").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> ExtractorArguments(const ExtractionSettings& settings, std::string_view utf8Address,
                                            std::string_view format) {
  const int socketTimeout = std::min(settings.timeLimitSeconds, kMaxSocketTimeoutSeconds);
  std::vector<std::string> arguments = {settings.extractor,
                                        "--no-config",
                                        "--no-warnings",
                                        "-J",
                                        "-f",
                                        std::string(format.empty() ? kBestSingleFile : format),
                                        "--socket-timeout",
                                        std::to_string(socketTimeout)};
  arguments.insert(arguments.end(), settings.extraArguments.begin(), settings.extraArguments.end());
  arguments.push_back("--");
  arguments.push_back(std::string(utf8Address));
  return arguments;
}

Extraction Extract(std::string_view utf8Address, std::string_view format, const ExtractionSettings& settings,
                   PlaylistSource& playlists) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeLimitSeconds);
  const RunResult run = RunExtractor(ExtractorArguments(settings, utf8Address, format),
                                     RunLimits{settings.timeLimitSeconds * 1000, settings.maxOutputBytes});
  if (run.status != RunStatus::kExited || run.exitCode != 0) return FromExtractorFailure(run, settings);
  const ExtractorAnswer answer = ReadExtractorJson(run.output);
  if (!answer.readable) return Failed(WithVersion("解析程序的输出无法读取", settings), run.lastErrorLine);
  std::vector<AnswerLink> links;
  for (const MediaItem& item : answer.items) {
    if (IsHls(item)) {
      std::string reason;
      std::string detail;
      const std::vector<std::string> segments = HlsSegments(item, deadline, playlists, reason, detail);
      if (segments.empty()) return Failed(reason, detail);
      if (links.size() + segments.size() > settings.bounds.maxLinks) return TooManyLinks(settings.bounds);
      for (const std::string& segment : segments) links.push_back({segment, item.headers});
    } else if (!item.fragments.empty()) {
      if (links.size() + item.fragments.size() > settings.bounds.maxLinks) return TooManyLinks(settings.bounds);
      for (const std::string& fragment : item.fragments) links.push_back({fragment, item.headers});
    } else {
      links.push_back({item.url, item.headers});
    }
  }
  if (links.empty()) return Failed(WithVersion("没有找到视频", settings), run.lastErrorLine);
  if (links.size() > settings.bounds.maxLinks) return TooManyLinks(settings.bounds);
  std::optional<std::string> page = BoundedAnswerPage(answer.title, links, settings.bounds);
  if (!page) return Failed("回答太大（超过 " + std::to_string(settings.bounds.maxBytes >> 20) + " MiB）");
  return Extraction{std::move(*page), true};
}
