/*
 * Downloads a list of address rows into one directory from the command line. DownloadItemsFor
 * picks a free target name for each row. DownloadRows runs a DownloadQueue on its own thread while
 * the calling thread redraws a one-line progress every 250 ms, then writes each finished file to
 * `out` and each failure to `err`. ProgressLine condenses a QueueProgress into counts, sizes,
 * speed and time left.
 */
#include "app/links_download.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "queue/file_names.h"

namespace {

std::string Size(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // Divides by 1024 at most four times: 1536 gives "1.5 KiB", while 512 stays in whole bytes as
  // "512 B".
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string Duration(double seconds) {
  // Rounds to the nearest second: 3725 s gives "1:02:05" and 65 s gives "1:05".
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::vector<DownloadItem> DownloadItemsFor(const std::vector<AddressRow>& rows, const std::string& directory) {
  std::vector<DownloadItem> items;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& row = rows[i];
    // Part numbers start at 1 and follow the row's position.
    const std::string name = PartFileName(row.title, static_cast<int>(i) + 1, row.address);
    // A name counts as taken if a file exists there or an earlier item in this call already chose
    // it, so two rows with the same title get distinct targets.
    const Path target = FreeFileName(directory, name, [&](const Path& path) {
      return FileExists(path) || std::any_of(items.begin(), items.end(),
                                             [&](const DownloadItem& item) { return item.target == path; });
    });
    DownloadItem item{row.address, row.headers, target};
    // Set when the address shows no extension of its own.
    item.extensionFromType = ExtensionOfAddress(row.address).empty();
    items.push_back(std::move(item));
  }
  return items;
}

std::string ProgressLine(const QueueProgress& progress) {
  const auto done = std::count_if(progress.items.begin(), progress.items.end(),
                                  [](const ItemProgress& item) { return item.state == ItemState::kDone; });
  const auto failed = std::count_if(progress.items.begin(), progress.items.end(),
                                    [](const ItemProgress& item) { return item.state == ItemState::kFailed; });
  std::string line = std::to_string(done) + "/" + std::to_string(progress.items.size()) + " files";
  if (failed > 0) line += ", " + std::to_string(failed) + " failed";
  line += "  " + Size(static_cast<double>(progress.total.bytes));
  if (progress.total.total >= 0) line += " of " + Size(static_cast<double>(progress.total.total));
  line += "  " + Size(progress.total.bytesPerSecond) + "/s";
  if (progress.total.secondsLeft >= 0) line += "  " + Duration(progress.total.secondsLeft) + " left";
  if (progress.paused) line += "  paused";
  return line;
}

int DownloadRows(const std::vector<AddressRow>& rows, std::string directory, std::FILE* out, std::FILE* err,
                 std::FILE* progress, const QueueOptions& options) {
  // `directory` must not be empty, since back() is called on it.
  if (directory.back() != '/') directory += '/';
  // Only the last part of the path is made, and an existing directory is accepted; a missing
  // parent ends the run with 1.
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(err, "polvane-links: cannot make the directory %s: %s\n", directory.c_str(), std::strerror(errno));
    return 1;
  }
  DownloadQueue queue(DownloadItemsFor(rows, directory), options);
  QueueProgress result;
  // `result` is written by this thread and read only after join.
  std::thread running([&] { result = queue.Run(); });
  if (progress != nullptr) {
    std::size_t shown = 0;
    for (QueueProgress now = queue.Progress(); !now.finished; now = queue.Progress()) {
      const std::string line = ProgressLine(now);
      // The carriage return goes back to the line's start, and the padding blanks cover what a
      // longer earlier line left behind: a 40-character line after a 45-character one gets 5
      // blanks.
      std::fprintf(progress, "\r%s%*s", line.c_str(), static_cast<int>(shown > line.size() ? shown - line.size() : 0), "");
      std::fflush(progress);
      shown = line.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  running.join();
  // The final line comes from the result after join and ends with a newline.
  if (progress != nullptr) std::fprintf(progress, "\r%s\n", ProgressLine(result).c_str());
  for (const ItemProgress& item : result.items) {
    if (item.state == ItemState::kDone) {
      std::fprintf(out, "%s\n", item.path.c_str());
    } else {
      // An item with no error text is reported by the name of its state.
      std::fprintf(err, "polvane-links: %s: %s\n", item.path.c_str(),
                   item.error.empty() ? StateName(item.state) : item.error.c_str());
    }
  }
  std::fflush(out);
  // Returns 0 only when AllDone accepts the result, and 1 otherwise.
  return AllDone(result) ? 0 : 1;
}
