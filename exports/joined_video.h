// Joining what a download queue fetched into one video: which files are the
// parts, and the name the whole video takes beside them.
#pragma once

#include <string>
#include <vector>

#include "queue/download_queue.h"
#include "text/text.h"

// The complete files of a finished queue, in the queue's order: the parts to
// join. Empty when an item is not done (failed, cancelled, still running),
// when there are fewer than two items, so that there is nothing to join, or
// when an item is a stream (or a video's picture and sound): each of those
// is a whole video, and different videos are never joined.
std::vector<Path> PartsToJoin(const QueueProgress& finished);

// Why PartsToJoin gives no parts, in English for the command line: "not
// every part arrived", or "the 3 rows are different videos (each stream is
// a whole video)". Empty when it gives parts, or for a single item (the
// whole video already).
std::string NotJoinedReason(const QueueProgress& finished);

// Where the joined video goes: the first part's folder, named after the
// video's title (GBK, made safe as a part's title is) with the first part's
// extension, as "标题.flv" ("合并后的视频.flv" for a title of nothing but blanks
// and dots, or none), and never the name of an existing file ("标题 (2).flv"
// then).
Path JoinedVideoPath(const Text& gbkTitle, const Path& firstPart);
