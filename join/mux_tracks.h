// Muxing the tracks of one video into one playable file: a picture track and
// a sound track downloaded apart become one video, and the downloaded pieces
// of a stream (segments between two discontinuities) play one after another.
// Packets are copied, never decoded; timestamps that run on from one piece to
// the next are kept, a jump between pieces is closed without a hole
// (part_timeline.h). The tracks are read side by side in time order, so
// memory stays small whatever their size.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "join/join_files.h"
#include "join/output_container.h"

// A stretch of a file read as one piece: the whole file unless told otherwise.
struct JoinPiece {
  Path path;
  std::int64_t offset = 0;   // where the piece starts in the file
  std::int64_t length = -1;  // its size in bytes; to the file's end when negative
};

// Pieces that play one after another, with the same streams.
using JoinTrack = std::vector<JoinPiece>;

// Reads the first piece of every track: the container their picture and
// sound streams are written in (ContainerFor). kJoined with `container` set,
// or what failed (kUnreadable, kRefused, kCancelled) and which file.
JoinResult ChooseContainer(std::span<const JoinTrack> tracks, OutputContainer& container,
                           const std::atomic<bool>& cancel);

// True when the first piece of `track` holds a sound stream; false too when
// it cannot be read.
bool TrackHasSound(const JoinTrack& track, const std::atomic<bool>& cancel);

// Muxes the picture and sound streams of `tracks` (streams of other kinds are
// left out) into `output`, written by `muxer` (OutputContainer::muxer; MP4
// gets its index at the front). The pieces of a track must share their
// streams and codecs (kMismatch names the one that does not); the tracks
// start together where their first times lie within a second of each other,
// else each at zero. Like JoinFiles, every piece is examined before anything
// is written, the output takes its name only when complete, and a file
// already called `output` is replaced only under kReplaceExisting.
JoinResult MuxTracks(std::span<const JoinTrack> tracks, const Path& output, const char* muxer, JoinProgress& progress,
                     JoinOutputRule rule = JoinOutputRule::kKeepExisting);
