/*
 * Muxes a stream download's tracks on a thread of its own. Start drops optional sound tracks,
 * picks a container from the codecs, muxes into the output and then sets ready_. Take and Stop
 * join that thread; Stop first sets the cancel flag that the sound probe, the container choice and
 * the muxer all read.
 */
#include "queue/stream_mux_task.h"

StreamMuxTask::~StreamMuxTask() { Stop(); }

void StreamMuxTask::Stop() {
  progress_.cancel.store(true);
  if (thread_.joinable()) thread_.join();
}

JoinResult StreamMuxTask::Take(std::string& extension) {
  if (thread_.joinable()) thread_.join();
  extension = extension_;
  return result_;
}

void StreamMuxTask::Start(std::vector<JoinTrack> tracks, const Path& output, std::vector<bool> soundIfMissing) {
  thread_ = std::thread([this, tracks = std::move(tracks), output, soundIfMissing = std::move(soundIfMissing)]() mutable {
    bool sound = false;  // a track kept so far has sound
    std::vector<JoinTrack> kept;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const bool optional = t < soundIfMissing.size() && soundIfMissing[t];
      // Example: with soundIfMissing {false, true}, a video that has sound makes the second track
      // be skipped, while a silent video keeps it; an optional track that is kept is never probed
      // for sound.
      if (optional && sound) continue;
      if (!optional && !sound) sound = TrackHasSound(tracks[t], progress_.cancel);
      kept.push_back(std::move(tracks[t]));
    }
    tracks = std::move(kept);
    OutputContainer container{};
    JoinResult result = ChooseContainer(tracks, container, progress_.cancel);
    if (result.status == JoinStatus::kJoined) {
      result = MuxTracks(tracks, output, container.muxer, progress_, JoinOutputRule::kReplaceExisting);
      extension_ = container.extension;
    }
    result_ = std::move(result);
    ready_.store(true);
  });
}
