// Muxing a stream download's tracks into one video on a thread of its own
// (mux_tracks.h), in the container their codecs allow.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "join/mux_tracks.h"

class StreamMuxTask {
 public:
  StreamMuxTask() = default;
  // Cancels the muxing and waits for its thread; nothing of it is then left.
  ~StreamMuxTask();
  StreamMuxTask(const StreamMuxTask&) = delete;
  StreamMuxTask& operator=(const StreamMuxTask&) = delete;

  // Starts muxing `tracks` into `output` (replaced if there). A track whose
  // `soundIfMissing` is true is left out when a track before it has sound.
  void Start(std::vector<JoinTrack> tracks, const Path& output, std::vector<bool> soundIfMissing = {});
  // True once the muxing has ended.
  bool Ready() const { return ready_.load(); }
  // Once Ready: the result (kJoined with the output as its file), and the
  // extension of the container chosen (".mp4", ".webm", ".mkv", ...).
  JoinResult Take(std::string& extension);
  // Once Ready: how long the muxed video is, in seconds.
  double Seconds() const { return static_cast<double>(progress_.reached.load()) / 1e6; }
  // Cancels the muxing and waits for it.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  JoinProgress progress_;
  JoinResult result_;
  std::string extension_;
};
