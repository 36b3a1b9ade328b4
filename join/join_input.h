// One part of a join, opened for reading with FFmpeg through its own file
// descriptor, so that only regular files are ever read and the bytes read can
// be counted. Used inside the join library only.
#pragma once

#include <atomic>
#include <memory>

#include "join/join_files.h"
#include "join/join_layout.h"
#include "join/mux_tracks.h"

struct AVFormatContext;
struct AVIOContext;

// What a part is opened for.
enum class InputUse {
  kJoin,  // a part joined in its own container: one of the joined containers, with a picture
  kMux,   // a piece of a muxed track: also bare AAC or MP3 sound
};

class JoinInput {
 public:
  // Opens the piece and reads its stream layout. Null on failure, with
  // `failure` saying why (kUnreadable, kRefused or kCancelled). `cancel`
  // interrupts reading and must outlive the input.
  static std::unique_ptr<JoinInput> Open(const JoinPiece& piece, InputUse use, const std::atomic<bool>& cancel,
                                         JoinResult& failure);
  ~JoinInput();

  // The stretch of the file that FFmpeg reads, as if it were the whole file.
  struct Window {
    int fd = -1;
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::int64_t at = 0;  // reading position from `start`
  };

  JoinInput(const JoinInput&) = delete;
  JoinInput& operator=(const JoinInput&) = delete;

  AVFormatContext* format() const { return format_; }
  const Path& path() const { return path_; }
  // The piece's size in bytes.
  std::int64_t size() const { return window_.size; }
  // How far reading has come, in bytes from the piece's start.
  std::int64_t position() const;
  // The container, streams and codecs.
  const PartLayout& layout() const { return layout_; }
  // The muxer that writes this part's container.
  const char* muxer() const { return muxer_; }

 private:
  JoinInput() = default;

  Path path_;
  Window window_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  PartLayout layout_;
  const char* muxer_ = nullptr;
};
