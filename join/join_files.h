// Joining video parts into one playable file of the same container: the
// packets are copied, never decoded. Parts whose timestamps already run on
// from the part before (the segments of one stream) keep them; a part whose
// timestamps jump (as parts that each start at zero) is moved to start where
// the part before it ended, with no hole (join/part_timeline.h). MP4 (index at the front), FLV, MPEG-TS and
// Matroska are joined; each part is read piece by piece, so memory stays
// small whatever the size of the parts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/system.h"
#include "text/text.h"

// Shared between a running join and whoever watches it, from any thread.
struct JoinProgress {
  std::atomic<std::int64_t> done{0};   // bytes of the parts read so far
  std::atomic<std::int64_t> total{0};  // the parts' sizes, known once all were examined
  std::atomic<bool> cancel{false};     // set to stop the join at its next packet
  // How far the packets written reach on the output's timeline, in
  // microseconds (MuxTracks sets it): the output's length once done.
  std::atomic<std::int64_t> reached{0};
  // Called on the joining thread after each packet written, with `done`;
  // for tests that act at a chosen point. Set before the join starts.
  std::function<void(std::int64_t)> onPacket;
};

enum class JoinStatus {
  kJoined,      // the output holds every part, in order
  kCancelled,   // stopped on request
  kUnreadable,  // the part `file` could not be opened or read (no file, no access, a folder, a pipe)
  kRefused,     // the part `file` is empty, cut off, damaged, no video, or of a container that is not joined
  kMismatch,    // the part `file` differs from the first part in a way that makes one file impossible
  kWriteFailed, // the output `file` could not be written
};

struct JoinResult {
  JoinStatus status = JoinStatus::kJoined;
  Path file;     // the part or output that failed; the output after success
  Text message;  // why, in GBK, as "画面大小不同（…）"; empty after success or cancelling
};

// What a join does with a file that already has the output's name.
enum class JoinOutputRule {
  kKeepExisting,     // leave it: the join fails (kWriteFailed) and writes nothing
  kReplaceExisting,  // replace it once the join is complete
};

// Joins `parts`, in order, into `output`, in the container of the first part.
// A file already called `output` (or one that takes the name while the join
// runs) is replaced only under kReplaceExisting. Every part is examined before anything is
// written: a part that cannot be read, is no video or differs from the first
// ends the join there. The output is written under a hidden name in its
// folder and takes its name only when complete, so after a failure or
// cancellation nothing new is left and an earlier `output` is untouched.
// Only regular files are opened; a folder or a pipe is refused without
// waiting on it. An empty list is refused (kRefused, empty `file`).
JoinResult JoinFiles(std::span<const Path> parts, const Path& output, JoinProgress& progress,
                     JoinOutputRule rule = JoinOutputRule::kKeepExisting);
