#include "queue/queue_item.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/paths.h"
#include "queue/file_names.h"
#include "queue/part_file.h"
#include "queue/range_record.h"

namespace {


// `target` with the extension `contentType` names in place of its own, when
// both exist.
Path WithTypeExtension(const Path& target, std::string_view contentType) {
  const std::string extension = ExtensionOfType(contentType);
  const Path name = NameOf(target);
  const std::size_t dot = name.rfind('.');
  if (extension.empty() || dot == std::string::npos || dot == 0) return target;
  return DirectoryOf(target) + name.substr(0, dot) + extension;
}

// The note kept with a complete file: its validators.
std::string ValidatorNote(const std::string& etag, const std::string& lastModified) {
  return etag.empty() && lastModified.empty() ? std::string() : "etag " + etag + "\nmodified " + lastModified + "\n";
}

void SetTarget(QueueItem& item, const Path& target) {
  item.request.target = target;
  item.partPath = PartPathOf(target);
  item.rangesPath = RecordPathOf(target);
  item.finalPath = target;
}

// Notes what arrived beside the part file. The note is written anew under a
// name of its own; on a disk too full for that it is written over the note
// already there, in the room that note has kept. When neither works, no note
// is left (what it said may no longer hold) and the item cannot be resumed.
void WriteRecord(QueueItem& item, QueueDisk& disk) {
  RangeRecord record = RecordOfRanges(item.ranges, item.total);
  record.address = item.request.address;
  record.etag = item.etag;
  record.lastModified = item.lastModified;
  const std::string text = RangeRecordText(record);
  if (disk.WriteSmall(item.rangesPath, text) == 0 || disk.OverwriteSmall(item.rangesPath, text) == 0) {
    item.resumable = true;
    return;
  }
  disk.Remove(item.rangesPath);
  item.resumable = false;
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
    const Path target = request.target;
    item.request = std::move(request);
    SetTarget(item, target);
    items.push_back(std::move(item));
  }
  return items;
}

bool OpenItem(QueueItem& item, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther) {
  item.state = ItemState::kRunning;
  PartClaim claim = ClaimPartFile(item.request.target, disk, takenByOther);
  if (claim.file < 0) {
    item.state = ItemState::kFailed;
    item.failure = WriteFailure(claim.error);
    return false;
  }
  SetTarget(item, claim.target);
  item.file = claim.file;
  RangePlan plan = PlanFromRecord(claim.record);
  item.total = plan.total;
  item.ranges = std::move(plan.ranges);
  if (claim.record) {
    item.etag = claim.record->etag;
    item.lastModified = claim.record->lastModified;
  } else {
    WriteRecord(item, disk);
  }
  return true;
}

std::string IfRangeValue(const QueueItem& item) {
  if (!item.etag.empty() && item.etag.rfind("W/", 0) != 0) return item.etag;
  return item.lastModified;
}

bool FileChanged(QueueItem& item, const AnswerHead& head, std::int64_t total) {
  const bool otherSize = total >= 0 && item.total >= 0 && total != item.total;
  const bool otherTag = !item.etag.empty() && !head.etag.empty() && head.etag != item.etag;
  const bool otherDate = item.etag.empty() && !item.lastModified.empty() && !head.lastModified.empty() &&
                         head.lastModified != item.lastModified;
  if (otherSize || otherTag || otherDate) return true;
  if (item.etag.empty()) item.etag = head.etag;
  if (item.lastModified.empty()) item.lastModified = head.lastModified;
  return false;
}

void RestartItem(QueueItem& item, QueueDisk& disk, const AnswerHead& head, std::int64_t total) {
  Range whole;
  whole.end = total >= 0 ? total - 1 : -1;
  item.ranges = {whole};
  item.total = total;
  item.etag = head.etag;
  item.lastModified = head.lastModified;
  item.rangesHonoured = false;
  ++item.restarts;
  WriteRecord(item, disk);
}

bool FinishedFileMatches(QueueItem& item, QueueDisk& disk, const AnswerHead& head, std::int64_t total) {
  item.finishedChecked = true;
  const Path& finished = item.request.finished;
  if (finished.empty() || total < 0 || disk.Size(finished) != total) return false;
  const std::string note = disk.ReadNote(finished);
  return note.empty() || note == ValidatorNote(head.etag, head.lastModified);
}

void KeepFinishedFile(QueueItem& item, QueueDisk& disk) {
  if (item.file >= 0) disk.Close(item.file);
  item.file = -1;
  disk.Remove(item.rangesPath);
  disk.Remove(item.partPath);
  item.finalPath = item.request.finished;
  item.total = disk.Size(item.finalPath);
  item.ranges = {Range{0, item.total - 1, item.total, 0, {}, false, true, false}};
  item.kept = true;
  item.state = ItemState::kDone;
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
  WriteRecord(item, disk);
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
  Path free;
  const int renamed = RenameToFreeName(disk, item.partPath, target, takenByOther, free);
  if (renamed == -EEXIST) {
    // Every name was taken as soon as it was found free: the part file stays,
    // with its note, for a later try.
    item.state = ItemState::kFailed;
    item.failure = NamingFailure(EEXIST);
    WriteRecord(item, disk);
    return;
  }
  if (renamed < 0) {
    item.state = ItemState::kFailed;
    item.failure = NamingFailure(-renamed);
    return;
  }
  disk.Remove(item.rangesPath);
  disk.WriteNote(free, ValidatorNote(item.etag, item.lastModified));
  item.finalPath = free;
  item.state = ItemState::kDone;
}

int RenameToFreeName(QueueDisk& disk, const Path& from, const Path& wanted,
                     const std::function<bool(const Path&)>& takenByOther, Path& named) {
  const Path directory = DirectoryOf(wanted);
  const std::string name = wanted.substr(directory.size());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const Path free = FreeFileName(directory, name, [&](const Path& path) {
      return disk.Exists(path) || (takenByOther && takenByOther(path));
    });
    const int renamed = disk.RenameNoReplace(from, free);
    if (renamed == -EEXIST) continue;
    if (renamed == 0) named = free;
    return renamed;
  }
  return -EEXIST;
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
  shown.failure = item.failure;
  shown.retries = item.retries;
  shown.restarts = item.restarts;
  shown.resumable = item.resumable;
  shown.kept = item.kept;
  return shown;
}
