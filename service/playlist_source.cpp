#include "service/playlist_source.h"

#include <mutex>

#include "analysis/analysis_access.h"
#include "fetch/fetch_page.h"

namespace {

// Far more than a playlist of the longest stream an answer may list.
constexpr std::int64_t kPlaylistBodyLimit = std::int64_t{16} << 20;

}  // namespace

std::optional<std::string> FetchPlaylistSource::Fetch(
    const std::string& url, const HeaderFields& headers,
    int timeLimitSeconds) {
  // The fetch call waits through the process's one event service, which is
  // made for one waiting thread: calls take turns.
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> lock(oneAtATime);
  FetchOptions options;
  for (const auto& [name, value] : headers) {
    if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) continue;
    options.headers += name + ": " + value + "\r\n";
  }
  options.timeLimit = timeLimitSeconds < 1 ? 1 : timeLimitSeconds;
  options.bodyLimit = kPlaylistBodyLimit;
  options.mayConnect = mayConnect_;
  options.proxy = proxy_ == kDirectProxy ? std::string() : proxy_;
  options.environmentProxy = proxy_.empty();
  Text address = url;
  const Bytes body = FetchPage(address, options);
  if (body.empty()) return std::nullopt;
  std::string text(body.begin(), body.end());
  if (text == kFetchTimeoutMessage) return std::nullopt;
  return text;
}
