// Which name a stream download takes, decided by its files as a plain
// download's is (part_file.h): a name is the download's only when every
// track's part file is made new (and no note or muxed file of that name is
// there), or when a sound stream note of an earlier queue lies beside them
// and no other queue holds them. A name whose files are someone else's (a
// user's file, another queue's, a link, a note that is not a stream note of
// this program) is left alone, and the next name is tried; nothing that the
// claim did not make is ever removed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "queue/queue_disk.h"
#include "queue/stream_record.h"

// The files of a stream download aimed at `target`: a track's part file
// (TARGET.part for the first, TARGET.track2.part, ...), the note of the units
// that arrived (TARGET.part.pieces) and the video being muxed (TARGET.part.muxed).
Path StreamPartPathOf(const Path& target, std::size_t track);
Path StreamNotePathOf(const Path& target);
Path StreamMuxedPathOf(const Path& target);

struct StreamClaim {
  Path target;              // the name claimed
  std::vector<int> files;   // each track's part file, open and locked; empty when nothing was claimed
  std::vector<bool> made;   // for each track: its part file was made new by the claim
  // The note of the earlier queue whose part files were taken up; nothing
  // when every part file is new.
  std::optional<StreamRecord> record;
  int error = 0;            // errno when nothing was claimed
};

// Claims a name for a stream download of `tracks` tracks aimed at `target`:
// the first of `target`, "STEM (2).EXT", ... that nothing on `disk` has,
// `takenByOther` does not name, and whose files are the download's (see
// above). A note is read whole when it holds at most `noteLimit` bytes
// (StreamRecordLimit of the plan); a larger one is not this plan's, and its
// name is taken. Gives up with the errno of the first failure other than a
// taken name (an unreadable note, a part file that cannot be made), having
// closed and removed only the part files it made, or EEXIST after 1000 names.
StreamClaim ClaimStreamFiles(const Path& target, std::size_t tracks, std::size_t noteLimit, QueueDisk& disk,
                             const std::function<bool(const Path&)>& takenByOther);
