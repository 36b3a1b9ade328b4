#include "app/queue_window/leftover_files.h"

#include <algorithm>
#include <string>

#include "queue/part_file.h"

namespace {

// The most tracks a muxed item has: its picture and a few sounds.
constexpr int kMostTracks = 8;

}  // namespace

std::vector<Path> LeftoverNames(const ItemProgress& item, const DownloadItem& request) {
  std::vector<Path> names;
  for (const Path& base : {item.path, request.target}) {
    if (base.empty()) continue;
    // Every track's part file: the first is "NAME.part", the rest "NAME.trackN.part".
    for (const Path& name : {PartPathOf(base), RecordPathOf(base), base + ".part.pieces"}) names.push_back(name);
    for (int track = 2; track <= kMostTracks; ++track) names.push_back(base + ".track" + std::to_string(track) + ".part");
  }
  std::vector<Path> unique;
  for (const Path& name : names) {
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
  }
  return unique;
}

std::vector<Path> LeftoverFiles(const ItemProgress& item, const DownloadItem& request, QueueDisk& disk) {
  std::vector<Path> files;
  for (const Path& name : LeftoverNames(item, request)) {
    if (disk.Exists(name)) files.push_back(name);
  }
  return files;
}
