/*
 * Writes a join's output through FFmpeg onto a hidden file beside the final name and gives it that
 * name only after the trailer is written and the file closed. Start creates the hidden file,
 * copies the first input's streams, opens it and writes the header. Write is then called for each
 * packet and Finish once; the destructor frees FFmpeg's state and removes the hidden file unless
 * Finish succeeded.
 */
#include "join/join_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/error_reason.h"
#include "platform/paths.h"
#include "text/code_page.h"

namespace {

constexpr mode_t kOutputMode = 0644;

// Polled by FFmpeg while writing; returning 1 makes the pending call fail with AVERROR_EXIT, which
// Failure reports as cancelled.
int Interrupted(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

std::unique_ptr<JoinOutput> JoinOutput::Start(const Path& finalPath, const AVFormatContext& first, const char* muxer,
                                              JoinOutputRule rule, const std::atomic<bool>& cancel,
                                              JoinResult& failure) {
  std::unique_ptr<JoinOutput> output(new JoinOutput());
  output->finalPath_ = finalPath;
  output->rule_ = rule;
  struct stat existing {};
  // lstat also finds a dangling symbolic link at the final name, which this refuses as existing
  // too.
  if (rule == JoinOutputRule::kKeepExisting && ::lstat(finalPath.c_str(), &existing) == 0) {
    failure = JoinResult{JoinStatus::kWriteFailed, finalPath, ErrorReason(EEXIST)};
    return nullptr;
  }
  output->cancel_ = &cancel;
  // The name is taken with mkstemp and then written through FFmpeg's own
  // file access, which the MP4 muxer also reads back to move its index.
  Path hidden = HiddenNameBeside(finalPath, ".XXXXXX");
  // mkostemp replaces the XXXXXX with a unique suffix in place and creates the file, so no other
  // file is ever overwritten; it is closed at once and reopened by name below.
  const int fd = ::mkostemp(hidden.data(), O_CLOEXEC);
  if (fd < 0) {
    failure = JoinResult{JoinStatus::kWriteFailed, finalPath, ErrorReason(errno)};
    return nullptr;
  }
  ::fchmod(fd, kOutputMode);
  ::close(fd);
  // From here on, a failure leaves removing the hidden file to the destructor.
  output->hiddenPath_ = hidden;

  // The "file:" prefix makes FFmpeg open the name with its file protocol even if the name contains
  // a colon.
  const Path url = "file:" + hidden;
  int code = avformat_alloc_output_context2(&output->format_, nullptr, muxer, url.c_str());
  if (code < 0) {
    failure = output->Failure(code);
    return nullptr;
  }
  AVFormatContext* format = output->format_;
  format->interrupt_callback = AVIOInterruptCB{Interrupted, const_cast<std::atomic<bool>*>(&cancel)};
  for (unsigned s = 0; s < first.nb_streams; ++s) {
    const AVStream* in = first.streams[s];
    AVStream* out = avformat_new_stream(format, nullptr);
    if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
      failure = output->Failure(AVERROR(ENOMEM));
      return nullptr;
    }
    // A zero tag lets the output muxer choose its own tag for the codec instead of keeping the
    // input container's.
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    out->disposition = in->disposition;
  }
  code = avio_open2(&format->pb, url.c_str(), AVIO_FLAG_WRITE, &format->interrupt_callback, nullptr);
  if (code < 0) {
    failure = output->Failure(code);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  // The index goes to the front, so that players start before the end has arrived.
  if (std::string_view(muxer) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  code = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (code < 0) {
    failure = output->Failure(code);
    return nullptr;
  }
  return output;
}

JoinOutput::~JoinOutput() {
  if (format_ != nullptr) {
    if (format_->pb != nullptr) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
  if (!finished_ && !hiddenPath_.empty()) ::unlink(hiddenPath_.c_str());
}

JoinResult JoinOutput::Failure(int code) const {
  // As in reading, cancelling wins; small negative codes are errno values, and other FFmpeg tags
  // are worded by av_strerror.
  if (code == AVERROR_EXIT || cancel_->load()) return JoinResult{JoinStatus::kCancelled, Path(), Text()};
  // FFmpeg's own codes are negative tags, far beyond any errno.
  if (code < 0 && -code < 4096) return JoinResult{JoinStatus::kWriteFailed, finalPath_, ErrorReason(-code)};
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, reason, sizeof reason);
  return JoinResult{JoinStatus::kWriteFailed, finalPath_, Utf8ToAnsi(std::string("视频写入失败：") + reason)};
}

JoinResult JoinOutput::Write(AVPacket& packet) {
  const int code = av_interleaved_write_frame(format_, &packet);
  if (code < 0) return Failure(code);
  return JoinResult{};
}

JoinResult JoinOutput::Finish() {
  int code = av_write_trailer(format_);
  if (code < 0) return Failure(code);
  // Write errors during buffered output may surface only in pb->error, so it is checked before
  // closing.
  if (format_->pb->error < 0) return Failure(format_->pb->error);
  code = avio_closep(&format_->pb);
  if (code < 0) return Failure(code);
  if (rule_ == JoinOutputRule::kReplaceExisting) {
    // Replacing renames over any file now at the final name; otherwise RenameNoReplace gives 0 or
    // a negative errno, which AVERROR turns back into the same negative code for Failure.
    if (::rename(hiddenPath_.c_str(), finalPath_.c_str()) != 0) return Failure(AVERROR(errno));
  } else if (const int renamed = RenameNoReplace(hiddenPath_, finalPath_); renamed != 0) {
    return Failure(AVERROR(-renamed));
  }
  // Set only after the rename, so any earlier failure still lets the destructor remove the hidden
  // file.
  finished_ = true;
  return JoinResult{JoinStatus::kJoined, finalPath_, Text()};
}
