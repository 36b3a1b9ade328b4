// The file a join writes: FFmpeg's muxer on a hidden file beside the final
// name, renamed to that name only when complete. Used inside the join library
// only.
#pragma once

#include <memory>

#include "join/join_files.h"

struct AVFormatContext;
struct AVPacket;

class JoinOutput {
 public:
  // Starts `finalPath` with the streams and container of `first` and writes
  // its header. Null on failure, with `failure` saying why (kWriteFailed or
  // kCancelled); nothing is then left on disk. Under kKeepExisting a file
  // already at `finalPath` is such a failure. `cancel` interrupts writing and
  // must outlive the output.
  static std::unique_ptr<JoinOutput> Start(const Path& finalPath, const AVFormatContext& first, const char* muxer,
                                           JoinOutputRule rule, const std::atomic<bool>& cancel,
                                           JoinResult& failure);
  // Removes the unfinished file unless Finish succeeded.
  ~JoinOutput();

  JoinOutput(const JoinOutput&) = delete;
  JoinOutput& operator=(const JoinOutput&) = delete;

  AVFormatContext* format() const { return format_; }
  // Writes a packet whose times are in the output stream's time base, and
  // takes its data. 0, or the failure.
  JoinResult Write(AVPacket& packet);
  // Writes the index and gives the file its final name, without replacing a
  // file that took it meanwhile under kKeepExisting. kJoined, or the
  // failure, after which nothing is left on disk.
  JoinResult Finish();

 private:
  JoinOutput() = default;
  JoinResult Failure(int code) const;

  Path finalPath_;
  JoinOutputRule rule_ = JoinOutputRule::kKeepExisting;
  Path hiddenPath_;
  const std::atomic<bool>* cancel_ = nullptr;
  AVFormatContext* format_ = nullptr;
  bool finished_ = false;
};
