/*
 * Finds the name a download may write to by walking the candidates FreeFileName offers and trying
 * each one's part file. A candidate whose note parses against the part file's size has its
 * existing part file opened; any other candidate gets a new part file created. A candidate refused
 * with a name-taken errno joins the refused set, which the taken check feeds back to FreeFileName,
 * so the next attempt yields the next number.
 */
#include "queue/part_file.h"

#include <cerrno>
#include <set>

#include "platform/paths.h"
#include "queue/file_names.h"

namespace {

constexpr int kMostNames = 1000;

// The note beside `target`, when it is sound.
std::optional<RangeRecord> UsableRecord(const Path& target, QueueDisk& disk) {
  // A negative size means no part file could be measured, so there is no note to trust; the note
  // is parsed against the measured size.
  const std::int64_t partSize = disk.Size(PartPathOf(target));
  if (partSize < 0) return std::nullopt;
  return ParseRangeRecord(disk.ReadSmall(RecordPathOf(target)), partSize);
}

}  // namespace

bool PartNameTaken(int error) {
  return error == EEXIST || error == ELOOP || error == EMLINK || error == EPERM || error == EWOULDBLOCK ||
         error == EISDIR;
}

Path PartPathOf(const Path& target) { return target + ".part"; }

Path RecordPathOf(const Path& target) { return target + ".part.ranges"; }

PartClaim ClaimPartFile(const Path& target, QueueDisk& disk,
                        const std::function<bool(const Path&)>& takenByOther) {
  const Path folder = DirectoryOf(target);
  const std::string name = target.substr(folder.size());
  std::set<Path> refused;
  // Combines names refused in earlier attempts, existing files at the target name, and names the
  // caller reports as held elsewhere.
  const auto taken = [&](const Path& path) {
    return refused.count(path) > 0 || disk.Exists(path) || (takenByOther && takenByOther(path));
  };
  PartClaim claim;
  // Bounded at kMostNames candidates, after which EEXIST is reported.
  for (int attempt = 0; attempt < kMostNames; ++attempt) {
    const Path candidate = FreeFileName(folder, name, taken);
    if (std::optional<RangeRecord> record = UsableRecord(candidate, disk)) {
      const int file = disk.OpenPart(PartPathOf(candidate), false);
      if (file >= 0) {
        claim.file = file;
        claim.target = candidate;
        claim.record = std::move(record);
        return claim;
      }
      // Another user's part file, or one that went meanwhile: not this name.
      if (!PartNameTaken(-file) && file != -EACCES && file != -ENOENT) {
        claim.error = -file;
        return claim;
      }
    } else {
      const int file = disk.OpenPart(PartPathOf(candidate), true);
      if (file >= 0) {
        claim.file = file;
        claim.target = candidate;
        return claim;
      }
      // Unlike the branch above, ENOENT here is a real failure, such as a missing folder, and ends
      // the claim at once.
      if (!PartNameTaken(-file)) {
        claim.error = -file;
        return claim;
      }
    }
    // Without this the next FreeFileName call would offer the same candidate again.
    refused.insert(candidate);
  }
  claim.error = EEXIST;
  return claim;
}
