/*
 * Frame writes a body behind its decimal length line. FrameReader::Next parses that line from its
 * buffer and takes out one body per call, keeping the rest for later calls.
 */
#include "extractor/worker_frame.h"

namespace {

// Twenty digits fit the largest 64-bit size, so a longer line cannot be a length.
constexpr std::size_t kMaxLengthLine = 20;

}  // namespace

std::string Frame(std::string_view body) {
  std::string frame = std::to_string(body.size());
  frame += '\n';
  frame.append(body);
  return frame;
}

std::optional<std::string> FrameReader::Next() {
  if (broken_) return std::nullopt;
  const std::size_t newline = buffer_.find('\n');
  if (newline == std::string::npos) {
    // Up to 20 bytes without a newline may still be a length that is being received.
    if (buffer_.size() > kMaxLengthLine) broken_ = true;
    return std::nullopt;
  }
  if (newline == 0 || newline > kMaxLengthLine) {
    broken_ = true;
    return std::nullopt;
  }
  std::size_t length = 0;
  for (std::size_t i = 0; i < newline; ++i) {
    const char c = buffer_[i];
    if (c < '0' || c > '9') {
      broken_ = true;
      return std::nullopt;
    }
    // At most 20 digits: past the bound, stop counting before the sum overflows.
    if (length <= maxBody_) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (length > maxBody_) {
    broken_ = true;
    tooLarge_ = true;
    return std::nullopt;
  }
  // An incomplete body is left in the buffer for a later call.
  if (buffer_.size() - newline - 1 < length) return std::nullopt;
  std::string body = buffer_.substr(newline + 1, length);
  buffer_.erase(0, newline + 1 + length);
  return body;
}
