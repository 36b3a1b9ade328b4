// Joining what a download queue fetched into one video: which files are the
// parts, and the name the whole video takes beside them.
#pragma once

#include <vector>

#include "queue/download_queue.h"
#include "text/text.h"

// The complete files of a finished queue, in the queue's order: the parts to
// join. Empty when an item is not done (failed, cancelled, still running) or
// when there are fewer than two items, so that there is nothing to join.
std::vector<Path> PartsToJoin(const QueueProgress& finished);

// Where the joined video goes: the first part's folder, named after the
// video's title (GBK, made safe as a part's title is) with the first part's
// extension, as "标题.flv" ("合并后的视频.flv" for a title of nothing but blanks
// and dots, or none), and never the name of an existing file ("标题 (2).flv"
// then).
Path JoinedVideoPath(const Text& gbkTitle, const Path& firstPart);
