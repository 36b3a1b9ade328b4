// The files an unfinished download leaves beside its target, which "移除"
// offers to delete: the part file and its note ("NAME.part",
// "NAME.part.ranges"), and for a stream the note of its pieces and its other
// tracks' part files ("NAME.part.pieces", "NAME.track2.part", ...).
#pragma once

#include <vector>

#include "queue/download_queue.h"

// Every name such a file of `item` may have, whether or not it is there:
// beside the name it was shown under and beside its request's target. The
// complete file itself is never among them.
std::vector<Path> LeftoverNames(const ItemProgress& item, const DownloadItem& request);

// Those of LeftoverNames that exist on `disk`.
std::vector<Path> LeftoverFiles(const ItemProgress& item, const DownloadItem& request,
                                QueueDisk& disk = SystemQueueDisk());
