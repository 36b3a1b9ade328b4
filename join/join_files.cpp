#include "join/join_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include "join/join_input.h"
#include "join/join_output.h"
#include "platform/error_reason.h"
#include "text/code_page.h"

namespace {

constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();
// How much shorter than its header says a part may end before it counts as
// cut off, in microseconds: headers round, downloads stop anywhere.
constexpr std::int64_t kCutOffSlack = AV_TIME_BASE / 2;
// At most this many packets are read ahead to find where a part starts.
constexpr std::size_t kAheadPackets = 64;

JoinResult Cancelled() { return JoinResult{JoinStatus::kCancelled, Path(), Text()}; }

// Containers whose header states the whole duration, so that a part that
// ends early shows it.
bool HeaderStatesDuration(const char* muxer) {
  return std::string_view(muxer) == "flv" || std::string_view(muxer) == "matroska";
}

// Copies the packets of the parts, one part after another, each shifted to
// start where the parts before it ended, into one output.
class Joiner {
 public:
  Joiner(JoinOutput& output, JoinProgress& progress)
      : output_(output), progress_(progress), streams_(output.format()->nb_streams) {}

  // Appends the whole part. kJoined, or what stopped it.
  JoinResult Append(JoinInput& input, std::int64_t doneBefore) {
    AVFormatContext* in = input.format();
    AVFormatContext* out = output_.format();
    JoinResult result = ReadAhead(input);
    if (result.status != JoinStatus::kJoined) return result;
    const std::int64_t partStart = PartStart(*in);
    for (std::size_t s = 0; s < streams_.size(); ++s) {
      Stream& stream = streams_[s];
      stream.inBase = in->streams[s]->time_base;
      stream.outBase = out->streams[s]->time_base;
      stream.start = av_rescale_q(partStart, AV_TIME_BASE_Q, stream.inBase);
      stream.offset = av_rescale_q(endValue_, endBase_, stream.outBase);
    }
    std::int64_t reached = 0;  // microseconds from the part's start
    while (true) {
      if (progress_.cancel.load()) {
        result = Cancelled();
        break;
      }
      AVPacket* packet = nullptr;
      if (!ahead_.empty()) {
        packet = ahead_.front();
        ahead_.pop_front();
      } else if (!ended_) {
        packet = av_packet_alloc();
        if (packet == nullptr) {
          result = JoinResult{JoinStatus::kWriteFailed, Path(), ErrorReason(ENOMEM)};
          break;
        }
        const int code = av_read_frame(in, packet);
        if (code < 0) {
          av_packet_free(&packet);
          if (code != AVERROR_EOF) result = ReadFailure(input.path(), code);
          break;
        }
      } else {
        break;
      }
      if (packet->stream_index >= 0 && static_cast<std::size_t>(packet->stream_index) < streams_.size()) {
        reached = std::max(reached, Shift(*packet));
        result = output_.Write(*packet);
      }
      av_packet_free(&packet);
      if (result.status != JoinStatus::kJoined) break;
      const std::int64_t done = doneBefore + input.position();
      progress_.done.store(done);
      if (progress_.onPacket) progress_.onPacket(done);
    }
    DropAhead();
    if (result.status != JoinStatus::kJoined) return result;
    if (HeaderStatesDuration(input.muxer()) && in->duration != AV_NOPTS_VALUE &&
        reached + kCutOffSlack < in->duration) {
      return JoinResult{JoinStatus::kRefused, input.path(), Utf8ToGbk("文件不完整，可能没有下载完")};
    }
    // The next part starts where the longest stream ended, so all stay in step.
    for (Stream& stream : streams_) {
      if (stream.end == kUnset) continue;
      if (av_compare_ts(stream.end, stream.outBase, endValue_, endBase_) > 0) {
        endValue_ = stream.end;
        endBase_ = stream.outBase;
      }
    }
    return JoinResult{};
  }

  ~Joiner() { DropAhead(); }

 private:
  struct Stream {
    AVRational inBase{1, 1};
    AVRational outBase{1, 1};
    std::int64_t start = 0;       // the part's start, in the input's time base
    std::int64_t offset = 0;      // where the part goes, in the output's time base
    std::int64_t lastDts = kUnset;
    std::int64_t end = kUnset;    // the latest end of a packet written, in the output's time base
  };

  // Moves the packet's times to their place in the output; how far into its
  // part the packet ends, in microseconds.
  std::int64_t Shift(AVPacket& packet) {
    Stream& stream = streams_[static_cast<std::size_t>(packet.stream_index)];
    const auto place = [&stream](std::int64_t time) {
      if (time == AV_NOPTS_VALUE) return time;
      return av_rescale_q_rnd(time - stream.start, stream.inBase, stream.outBase,
                              static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)) +
             stream.offset;
    };
    std::int64_t pts = place(packet.pts);
    std::int64_t dts = place(packet.dts);
    const std::int64_t duration = av_rescale_q(packet.duration, stream.inBase, stream.outBase);
    // Rounding between time bases must never take a stream back in time.
    if (dts != AV_NOPTS_VALUE && stream.lastDts != kUnset && dts <= stream.lastDts) {
      const std::int64_t step = stream.lastDts + 1 - dts;
      dts += step;
      if (pts != AV_NOPTS_VALUE) pts += step;
    }
    if (dts != AV_NOPTS_VALUE) stream.lastDts = dts;
    const std::int64_t at = pts != AV_NOPTS_VALUE ? pts : dts;
    std::int64_t reached = 0;
    if (at != AV_NOPTS_VALUE) {
      stream.end = std::max(stream.end, at + duration);
      reached = av_rescale_q(at + duration - stream.offset, stream.outBase, AV_TIME_BASE_Q);
    }
    packet.pts = pts;
    packet.dts = dts;
    packet.duration = duration;
    packet.pos = -1;
    return reached;
  }

  // Reads the part's first packets, until every stream has shown one or a
  // small limit is reached, so that the part's start is known before any of
  // it is written.
  JoinResult ReadAhead(JoinInput& input) {
    ended_ = false;
    std::vector<bool> seen(streams_.size(), false);
    std::size_t unseen = streams_.size();
    while (unseen > 0 && ahead_.size() < kAheadPackets) {
      AVPacket* packet = av_packet_alloc();
      if (packet == nullptr) return JoinResult{JoinStatus::kWriteFailed, Path(), ErrorReason(ENOMEM)};
      const int code = av_read_frame(input.format(), packet);
      if (code < 0) {
        av_packet_free(&packet);
        if (code == AVERROR_EOF) {
          ended_ = true;
          break;
        }
        return ReadFailure(input.path(), code);
      }
      ahead_.push_back(packet);
      const int s = packet->stream_index;
      if (s >= 0 && static_cast<std::size_t>(s) < seen.size() && !seen[s] && packet->pts != AV_NOPTS_VALUE) {
        seen[s] = true;
        --unseen;
      }
    }
    return JoinResult{};
  }

  // The earliest presentation time among the packets read ahead, in
  // microseconds: that of a packet that only primes the decoder too, so
  // that the part's sound continues the sound before it without overlap.
  // The demuxer's start time where none has one.
  std::int64_t PartStart(const AVFormatContext& in) const {
    std::int64_t start = kUnset;
    for (const AVPacket* packet : ahead_) {
      if (packet->pts == AV_NOPTS_VALUE) continue;
      const std::int64_t at = av_rescale_q(packet->pts, in.streams[packet->stream_index]->time_base, AV_TIME_BASE_Q);
      if (start == kUnset || at < start) start = at;
    }
    if (start != kUnset) return start;
    return in.start_time != AV_NOPTS_VALUE ? in.start_time : 0;
  }

  void DropAhead() {
    for (AVPacket* packet : ahead_) av_packet_free(&packet);
    ahead_.clear();
  }

  JoinResult ReadFailure(const Path& path, int code) const {
    if (code == AVERROR_EXIT || progress_.cancel.load()) return Cancelled();
    if (code < 0 && -code < 4096) {
      return JoinResult{JoinStatus::kUnreadable, path, ErrorReason(-code)};
    }
    return JoinResult{JoinStatus::kRefused, path, Utf8ToGbk("文件不完整或已损坏")};
  }

  JoinOutput& output_;
  JoinProgress& progress_;
  std::vector<Stream> streams_;
  std::deque<AVPacket*> ahead_;  // packets read ahead and not yet written
  bool ended_ = false;           // the part ended while reading ahead
  std::int64_t endValue_ = 0;
  AVRational endBase_{1, AV_TIME_BASE};
};

}  // namespace

JoinResult JoinFiles(std::span<const Path> parts, const Path& output, JoinProgress& progress,
                     JoinOutputRule rule) {
  // Problems are reported through the result; FFmpeg's own log stays quiet.
  av_log_set_level(AV_LOG_QUIET);
  if (parts.empty()) return JoinResult{JoinStatus::kRefused, Path(), Utf8ToGbk("没有要合并的文件")};

  // Every part is examined before anything is written, one at a time, so that
  // only one part's buffers are held at once.
  PartLayout first;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (progress.cancel.load()) return Cancelled();
    JoinResult failure;
    std::unique_ptr<JoinInput> input = JoinInput::Open(parts[i], progress.cancel, failure);
    if (input == nullptr) return failure;
    if (i == 0) {
      first = input->layout();
    } else {
      Text difference = LayoutDifference(first, input->layout());
      if (!difference.empty()) return JoinResult{JoinStatus::kMismatch, parts[i], std::move(difference)};
    }
    total += input->size();
  }
  progress.total.store(total);

  std::unique_ptr<JoinOutput> out;
  std::unique_ptr<Joiner> joiner;
  std::int64_t doneBefore = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    JoinResult failure;
    std::unique_ptr<JoinInput> input = JoinInput::Open(parts[i], progress.cancel, failure);
    if (input == nullptr) return failure;
    // A part that changed since it was examined is refused all the same.
    if (i > 0) {
      Text difference = LayoutDifference(first, input->layout());
      if (!difference.empty()) return JoinResult{JoinStatus::kMismatch, parts[i], std::move(difference)};
    }
    if (out == nullptr) {
      out = JoinOutput::Start(output, *input->format(), input->muxer(), rule, progress.cancel, failure);
      if (out == nullptr) return failure;
      joiner = std::make_unique<Joiner>(*out, progress);
    }
    JoinResult result = joiner->Append(*input, doneBefore);
    if (result.status != JoinStatus::kJoined) return result;
    doneBefore += input->size();
    progress.done.store(doneBefore);
  }
  if (progress.cancel.load()) return Cancelled();
  return out->Finish();
}
