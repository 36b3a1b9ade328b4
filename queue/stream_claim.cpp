#include "queue/stream_claim.h"

#include <cerrno>
#include <set>

#include "platform/paths.h"
#include "queue/file_names.h"
#include "queue/part_file.h"

namespace {

constexpr int kMostNames = 1000;

// Closes the part files opened so far and removes those the claim made.
void LetGo(StreamClaim& claim, QueueDisk& disk, const Path& candidate) {
  for (std::size_t t = 0; t < claim.files.size(); ++t) {
    disk.Close(claim.files[t]);
    if (claim.made[t]) disk.Remove(StreamPartPathOf(candidate, t));
  }
  claim.files.clear();
  claim.made.clear();
}

// Opens every track's part file beside `candidate`: made new, or, when
// `takeUp`, the one there (made new where it is missing). 0, or the -errno
// of the first that failed, with nothing left open or made.
int OpenParts(StreamClaim& claim, QueueDisk& disk, const Path& candidate, std::size_t tracks, bool takeUp) {
  for (std::size_t t = 0; t < tracks; ++t) {
    const Path part = StreamPartPathOf(candidate, t);
    int file = takeUp ? disk.OpenPart(part, false) : -ENOENT;
    const bool made = file == -ENOENT;
    if (made) file = disk.OpenPart(part, true);
    if (file < 0) {
      LetGo(claim, disk, candidate);
      return file;
    }
    claim.files.push_back(file);
    claim.made.push_back(made);
  }
  return 0;
}

// True when a failure to read a note, or to open a part file, means that
// the name is someone else's.
bool Taken(int error) { return PartNameTaken(error) || error == EACCES || error == EFBIG; }

}  // namespace

Path StreamPartPathOf(const Path& target, std::size_t track) {
  if (track == 0) return target + ".part";
  return target + ".track" + std::to_string(track + 1) + ".part";
}

Path StreamNotePathOf(const Path& target) { return target + ".part.pieces"; }

Path StreamMuxedPathOf(const Path& target) { return target + ".part.muxed"; }

StreamClaim ClaimStreamFiles(const Path& target, std::size_t tracks, std::size_t noteLimit, QueueDisk& disk,
                             const std::function<bool(const Path&)>& takenByOther) {
  const Path folder = DirectoryOf(target);
  const std::string name = target.substr(folder.size());
  std::set<Path> refused;
  const auto taken = [&](const Path& path) {
    return refused.count(path) > 0 || disk.Exists(path) || (takenByOther && takenByOther(path));
  };
  StreamClaim claim;
  for (int attempt = 0; attempt < kMostNames; ++attempt) {
    const Path candidate = FreeFileName(folder, name, taken);
    std::string text;
    int result = disk.ReadWhole(StreamNotePathOf(candidate), noteLimit, text);
    std::optional<StreamRecord> record;
    if (result == 0) {
      record = ParseStreamRecord(text);
      result = record ? OpenParts(claim, disk, candidate, tracks, true) : -EEXIST;
    } else if (result == -ENOENT) {
      result = disk.Exists(StreamMuxedPathOf(candidate)) ? -EEXIST : OpenParts(claim, disk, candidate, tracks, false);
    }
    if (result == 0) {
      claim.target = candidate;
      claim.record = std::move(record);
      return claim;
    }
    if (!Taken(-result)) {
      claim.error = -result;
      return claim;
    }
    refused.insert(candidate);
  }
  claim.error = EEXIST;
  return claim;
}
