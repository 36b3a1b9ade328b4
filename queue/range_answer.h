// What the queue makes of the head of an answer for one range of a plain
// (not a stream) item, before the first body bytes are written.
#pragma once

#include "queue/queue_disk.h"
#include "queue/queue_item.h"
#include "queue/queue_transfer.h"

// Looks at the status and head of `transfer`'s answer for its range of
// `item` and takes what they say into the item (its size, validators, whether
// ranges are honoured, a whole-file answer that replaces the other ranges).
// False when the transfer must stop: the wrong range arrived (marked
// `wrongRange`), the file changed since the part was begun (`changed`), or it
// is the finished file already there (`sameAsFinished`).
bool CheckRangeAnswer(QueueItem& item, QueueTransfer& transfer, QueueDisk& disk);
