// One part of a join, opened for reading with FFmpeg through its own file
// descriptor, so that only regular files are ever read and the bytes read can
// be counted. Used inside the join library only.
#pragma once

#include <atomic>
#include <memory>

#include "join/join_files.h"
#include "join/join_layout.h"

struct AVFormatContext;
struct AVIOContext;

class JoinInput {
 public:
  // Opens the part and reads its stream layout. Null on failure, with
  // `failure` saying why (kUnreadable, kRefused or kCancelled). `cancel`
  // interrupts reading and must outlive the input.
  static std::unique_ptr<JoinInput> Open(const Path& path, const std::atomic<bool>& cancel, JoinResult& failure);
  ~JoinInput();

  JoinInput(const JoinInput&) = delete;
  JoinInput& operator=(const JoinInput&) = delete;

  AVFormatContext* format() const { return format_; }
  const Path& path() const { return path_; }
  // The file's size in bytes.
  std::int64_t size() const { return size_; }
  // How far reading has come, in bytes from the file's start.
  std::int64_t position() const;
  // The container, streams and codecs.
  const PartLayout& layout() const { return layout_; }
  // The muxer that writes this part's container.
  const char* muxer() const { return muxer_; }

 private:
  JoinInput() = default;

  Path path_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  PartLayout layout_;
  const char* muxer_ = nullptr;
};
