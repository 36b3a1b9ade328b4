#include "join/join_files.h"

#include "join/mux_tracks.h"
#include "join/track_reader.h"

JoinResult JoinFiles(std::span<const Path> parts, const Path& output, JoinProgress& progress,
                     JoinOutputRule rule) {
  JoinTrack track;
  for (const Path& part : parts) track.push_back(JoinPiece{part});
  const JoinTrack tracks[] = {track};
  return RunTracks(tracks, output, nullptr, InputUse::kJoin, rule, progress);
}
