#include "cli/links_download.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "exports/queue_items.h"
#include "queue/progress_text.h"

std::string ProgressLine(const QueueProgress& progress) {
  const auto done = std::count_if(progress.items.begin(), progress.items.end(),
                                  [](const ItemProgress& item) { return item.state == ItemState::kDone; });
  const auto failed = std::count_if(progress.items.begin(), progress.items.end(),
                                    [](const ItemProgress& item) { return item.state == ItemState::kFailed; });
  std::string line = std::to_string(done) + "/" + std::to_string(progress.items.size()) + " files";
  if (failed > 0) line += ", " + std::to_string(failed) + " failed";
  line += "  " + SizeText(static_cast<double>(progress.total.bytes));
  if (progress.total.total >= 0) line += " of " + SizeText(static_cast<double>(progress.total.total));
  line += "  " + SpeedText(progress.total.bytesPerSecond);
  if (progress.total.secondsLeft >= 0) line += "  " + DurationText(progress.total.secondsLeft) + " left";
  if (progress.paused) line += "  paused";
  return line;
}

int DownloadRows(const std::vector<AddressRow>& rows, std::string directory, std::FILE* out, std::FILE* err,
                 std::FILE* progress, const QueueOptions& options) {
  if (directory.back() != '/') directory += '/';
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(err, "polvane-links: cannot make the directory %s: %s\n", directory.c_str(), std::strerror(errno));
    return 1;
  }
  DownloadQueue queue(DownloadItemsFor(rows, directory), options);
  QueueProgress result;
  std::thread running([&] { result = queue.Run(); });
  if (progress != nullptr) {
    std::size_t shown = 0;
    for (QueueProgress now = queue.Progress(); !now.finished; now = queue.Progress()) {
      const std::string line = ProgressLine(now);
      std::fprintf(progress, "\r%s%*s", line.c_str(), static_cast<int>(shown > line.size() ? shown - line.size() : 0), "");
      std::fflush(progress);
      shown = line.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  running.join();
  if (progress != nullptr) std::fprintf(progress, "\r%s\n", ProgressLine(result).c_str());
  for (const ItemProgress& item : result.items) {
    if (item.state == ItemState::kDone) {
      std::fprintf(out, "%s\n", item.path.c_str());
    } else {
      std::fprintf(err, "polvane-links: %s: %s\n", item.path.c_str(),
                   item.error.empty() ? StateName(item.state) : item.error.c_str());
    }
  }
  std::fflush(out);
  return AllDone(result) ? 0 : 1;
}
