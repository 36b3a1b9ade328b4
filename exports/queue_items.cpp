#include "exports/queue_items.h"

#include <sys/stat.h>

#include <algorithm>

#include "queue/file_names.h"

namespace {

// The extensions a muxed video takes, by its container (output_container.h).
constexpr const char* kVideoExtensions[] = {".mp4", ".webm", ".mkv", ".m4a", ".mka"};

// True when a regular file (not a link) has the name `path`.
bool RegularFile(const Path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// True when the row is a stream, or one of a video's picture and sound.
bool Muxed(const AddressRow& row) { return row.stream.kind.has_value() || !row.stream.group.empty(); }

// Adds what `row` brings to the muxed item `item`: a stream to plan, or a
// plain file that is one of its tracks.
void AddTrack(DownloadItem& item, const AddressRow& row) {
  if (row.stream.kind) {
    item.streams.push_back(
        StreamRequest{*row.stream.kind, row.address, row.stream.track, StreamQuality::kBest, row.stream.role});
  } else {
    item.trackFiles.push_back(row.address);
  }
}

}  // namespace

std::vector<DownloadItem> DownloadItemsFor(const std::vector<AddressRow>& rows, const std::string& directory) {
  std::vector<DownloadItem> items;
  std::vector<std::string> groups;  // the group of each item; empty for one that stands alone
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AddressRow& row = rows[i];
    if (!row.stream.group.empty()) {
      const auto same = std::find(groups.begin(), groups.end(), row.stream.group);
      if (same != groups.end()) {
        AddTrack(items[static_cast<std::size_t>(same - groups.begin())], row);
        continue;
      }
    }
    // A stream is named by what it holds, never by its playlist's address.
    const bool muxed = Muxed(row);
    const std::string name = PartFileName(row.title, static_cast<int>(i) + 1, muxed ? std::string_view() : row.address);
    const Path target = FreeFileName(directory, name, [&](const Path& path) {
      return FileExists(path) || std::any_of(items.begin(), items.end(),
                                             [&](const DownloadItem& item) { return item.target == path; });
    });
    DownloadItem item{row.address, row.headers, target};
    if (muxed) {
      AddTrack(item, row);
      // The finished video took the extension of its container.
      const Path stem = directory + name.substr(0, name.rfind('.'));
      for (const char* extension : kVideoExtensions) {
        if (RegularFile(stem + extension)) {
          item.finished = stem + extension;
          break;
        }
      }
    } else {
      item.extensionFromType = ExtensionOfAddress(row.address).empty();
      const Path natural = directory + name;
      if (target != natural && RegularFile(natural)) item.finished = natural;
    }
    items.push_back(std::move(item));
    groups.push_back(row.stream.group);
  }
  return items;
}
