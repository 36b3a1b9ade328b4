// Which name a download takes, decided by its part file: a name is the
// download's only when its part file can be created new, or when it holds
// what a sound note of an earlier queue for the same file describes and no
// other queue is writing it. So two queues never share a part file, and a
// link planted where a part file would go is never written through.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "queue/queue_disk.h"
#include "queue/range_record.h"

// The part file beside `target` ("TARGET.part") and its note ("TARGET.part.ranges").
Path PartPathOf(const Path& target);
Path RecordPathOf(const Path& target);

// True when a part file's failure to open (errno `error`, from
// QueueDisk::OpenPart) means that its name is someone else's: a file there
// already, a link, a file with other names, another user's, one another
// queue holds, a folder.
bool PartNameTaken(int error);

struct PartClaim {
  int file = -1;    // the part file, open and locked; -1 when nothing was claimed
  Path target;      // the name the complete file will take
  // What an earlier queue noted, when its part file was taken up; nothing
  // for a new, empty part file.
  std::optional<RangeRecord> record;
  int error = 0;    // errno when nothing was claimed
};

// Claims a name for a download aimed at `target`: the first of `target`,
// "STEM (2).EXT", ... that nothing on `disk` has, `takenByOther` does not
// name, and whose part file is either taken up or made new. A part file is
// taken up when its note reads soundly (see ParseRangeRecord); whether it is
// still the same file the server decides from the noted size and validators
// (a direct link's address changes from one analysis to the next). Any other
// part file there (no note, a broken or forged one, a link, one with other
// names, another user's, another queue's) makes the name taken. Gives up with
// the errno of the first failure other than a taken name, or EEXIST after
// 1000 names.
PartClaim ClaimPartFile(const Path& target, QueueDisk& disk, const std::function<bool(const Path&)>& takenByOther);
