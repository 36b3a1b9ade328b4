#include "queue/queue_item.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/paths.h"
#include "queue/file_names.h"
#include "queue/range_record.h"

namespace {

constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kRangesSuffix = ".part.ranges";

// `target` with the extension `contentType` names in place of its own, when
// both exist.
Path WithTypeExtension(const Path& target, std::string_view contentType) {
  const std::string extension = ExtensionOfType(contentType);
  const Path name = NameOf(target);
  const std::size_t dot = name.rfind('.');
  if (extension.empty() || dot == std::string::npos || dot == 0) return target;
  return DirectoryOf(target) + name.substr(0, dot) + extension;
}

}  // namespace

std::vector<QueueItem> MakeQueueItems(std::vector<DownloadItem> requests, QueueDisk& disk) {
  std::vector<QueueItem> items;
  std::vector<Path> targets;
  for (DownloadItem& request : requests) {
    const auto used = [&](const Path& path) { return std::find(targets.begin(), targets.end(), path) != targets.end(); };
    if (used(request.target)) {
      const Path directory = DirectoryOf(request.target);
      request.target = FreeFileName(directory, request.target.substr(directory.size()),
                                    [&](const Path& path) { return used(path) || disk.Exists(path); });
    }
    targets.push_back(request.target);
    QueueItem item;
    item.partPath = request.target + std::string(kPartSuffix);
    item.rangesPath = request.target + std::string(kRangesSuffix);
    item.finalPath = request.target;
    item.request = std::move(request);
    items.push_back(std::move(item));
  }
  return items;
}

bool OpenItem(QueueItem& item, QueueDisk& disk) {
  item.state = ItemState::kRunning;
  const std::int64_t partSize = disk.Size(item.partPath);
  const std::optional<RangeRecord> record =
      partSize > 0 ? ParseRangeRecord(disk.ReadSmall(item.rangesPath), partSize) : std::nullopt;
  RangePlan plan = PlanFromRecord(record);
  const bool fresh = plan.ranges.size() == 1 && plan.ranges[0].got == 0;
  const int file = disk.Open(item.partPath, partSize > 0 && fresh);
  if (file < 0) {
    FailItem(item, disk, WriteFailure(-file));
    return false;
  }
  item.file = file;
  item.total = plan.total;
  item.ranges = std::move(plan.ranges);
  return true;
}

void FailItem(QueueItem& item, QueueDisk& disk, TransferFailure failure) {
  item.state = ItemState::kFailed;
  item.failure = std::move(failure);
  KeepItem(item, disk);
}

void KeepItem(QueueItem& item, QueueDisk& disk) {
  if (item.file < 0) return;
  disk.Close(item.file);
  item.file = -1;
  if (item.Arrived() == 0) {
    // Nothing to keep: no empty file is left behind.
    disk.Remove(item.rangesPath);
    disk.Remove(item.partPath);
    return;
  }
  disk.WriteSmall(item.rangesPath, RangeRecordText(RecordOfRanges(item.ranges, item.total)));
}

void CompleteItem(QueueItem& item, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther) {
  if (item.total < 0) item.total = item.Arrived();
  const int resized = disk.Resize(item.file, item.total);
  disk.Close(item.file);
  item.file = -1;
  if (resized < 0) {
    FailItem(item, disk, WriteFailure(-resized));
    return;
  }
  Path target = item.request.target;
  if (item.request.extensionFromType) target = WithTypeExtension(target, item.contentType);
  const Path directory = DirectoryOf(target);
  const std::string name = target.substr(directory.size());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const Path free = FreeFileName(directory, name, [&](const Path& path) { return disk.Exists(path) || takenByOther(path); });
    const int renamed = disk.RenameNoReplace(item.partPath, free);
    if (renamed == -EEXIST) continue;
    if (renamed < 0) {
      item.state = ItemState::kFailed;
      item.failure = NamingFailure(-renamed);
      return;
    }
    disk.Remove(item.rangesPath);
    item.finalPath = free;
    item.state = ItemState::kDone;
    return;
  }
}

ItemProgress ProgressOfItem(QueueItem& item, QueueClock::time_point now) {
  ItemProgress shown;
  shown.state = item.state;
  const std::int64_t arrived = item.Arrived();
  item.speed.Sample(arrived, now);
  shown.figures = FiguresOf(arrived, item.total, item.speed.BytesPerSecond());
  if (item.state != ItemState::kRunning) {
    shown.figures.bytesPerSecond = 0;
    if (item.state != ItemState::kDone) shown.figures.secondsLeft = -1;
  }
  for (const Range& range : item.ranges) {
    if (!range.dropped) shown.ranges.push_back({range.start, range.end, range.got, range.active});
  }
  shown.path = item.finalPath;
  shown.error = FailureText(item.failure);
  shown.retries = item.retries;
  shown.restarts = item.restarts;
  return shown;
}
