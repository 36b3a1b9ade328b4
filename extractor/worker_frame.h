// The frames an extractor worker and the service exchange over the worker's
// pipes: the length in bytes as a decimal line, then that many bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// `body` as one frame.
std::string Frame(std::string_view body);

// Reads frames from the bytes of a pipe as they arrive.
class FrameReader {
 public:
  // `maxBody`: the largest frame body accepted; a larger one is an error.
  explicit FrameReader(std::size_t maxBody) : maxBody_(maxBody) {}

  // Adds bytes that arrived.
  void Add(std::string_view bytes) { buffer_.append(bytes); }

  // The next whole frame's body, removed from what arrived; nothing while it
  // is still incomplete or after an error.
  std::optional<std::string> Next();

  // True once the bytes are not frames: a length line with something other
  // than digits, longer than 20 bytes, or a length above the bound; see
  // tooLarge for the last.
  bool broken() const { return broken_; }
  bool tooLarge() const { return tooLarge_; }
  // True when nothing is left past the frames taken.
  bool empty() const { return buffer_.empty(); }

 private:
  std::size_t maxBody_;
  std::string buffer_;
  bool broken_ = false;
  bool tooLarge_ = false;
};
