#include "join/track_reader.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "platform/error_reason.h"
#include "text/code_page.h"

namespace {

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

std::int64_t Micro(std::int64_t time, AVRational base) { return av_rescale_q(time, base, AV_TIME_BASE_Q); }

}  // namespace

PartLayout MuxedLayout(const PartLayout& layout) {
  PartLayout muxed;
  muxed.compareSetup = layout.compareSetup;
  for (const StreamLayout& stream : layout.streams) {
    if (stream.kind != MediaKind::kOther) muxed.streams.push_back(stream);
  }
  return muxed;
}

TrackReader::TrackReader(const JoinTrack& pieces, InputUse use, JoinProgress& progress)
    : pieces_(pieces), use_(use), progress_(progress) {}

TrackReader::~TrackReader() { DropAhead(); }

JoinResult TrackReader::Open() {
  JoinResult result = OpenPiece(0);
  if (result.status != JoinStatus::kJoined) return result;
  result = ReadAhead();
  start_ = PieceStart();
  return result;
}

std::vector<const AVStream*> TrackReader::Streams() const {
  std::vector<const AVStream*> streams;
  for (std::size_t s = 0; s < map_.size(); ++s) {
    if (map_[s] >= 0) streams.push_back(input_->format()->streams[s]);
  }
  return streams;
}

void TrackReader::Bind(AVFormatContext* out, int firstStream, std::int64_t shift) {
  for (std::size_t s = 0; s < streams_.size(); ++s) {
    streams_[s].output = firstStream + static_cast<int>(s);
    streams_[s].outBase = out->streams[streams_[s].output]->time_base;
  }
  Place(shift);
}

JoinResult TrackReader::OpenPiece(std::size_t index) {
  piece_ = index;
  input_.reset();
  JoinResult failure;
  input_ = JoinInput::Open(pieces_[index], use_, progress_.cancel, failure);
  if (input_ == nullptr) return failure;
  const PartLayout layout = use_ == InputUse::kMux ? MuxedLayout(input_->layout()) : input_->layout();
  if (index == 0) {
    firstLayout_ = layout;
    streams_.assign(layout.streams.size(), Stream());
  } else {
    Text difference = LayoutDifference(firstLayout_, layout);
    if (!difference.empty()) return JoinResult{JoinStatus::kMismatch, pieces_[index].path, std::move(difference)};
  }
  const AVFormatContext* in = input_->format();
  map_.assign(in->nb_streams, -1);
  int next = 0;
  for (unsigned s = 0; s < in->nb_streams; ++s) {
    const AVMediaType type = in->streams[s]->codecpar->codec_type;
    if (use_ == InputUse::kJoin || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) {
      map_[s] = next;
      streams_[static_cast<std::size_t>(next)].inBase = in->streams[s]->time_base;
      ++next;
    }
  }
  ended_ = false;
  reached_ = 0;
  return JoinResult{};
}

// Reads the piece's first packets, until every stream has shown one or a
// small limit is reached, so that the piece's start is known before any of
// it is written.
JoinResult TrackReader::ReadAhead() {
  std::vector<bool> seen(streams_.size(), false);
  std::size_t unseen = streams_.size();
  while (unseen > 0 && ahead_.size() < kAheadPackets) {
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) return JoinResult{JoinStatus::kWriteFailed, Path(), ErrorReason(ENOMEM)};
    const int code = av_read_frame(input_->format(), packet);
    if (code < 0) {
      av_packet_free(&packet);
      if (code == AVERROR_EOF) {
        ended_ = true;
        break;
      }
      return ReadFailure(code);
    }
    ahead_.push_back(packet);
    const int s = packet->stream_index;
    if (s < 0 || static_cast<std::size_t>(s) >= map_.size() || map_[s] < 0) continue;
    const auto local = static_cast<std::size_t>(map_[s]);
    if (!seen[local] && packet->pts != AV_NOPTS_VALUE) {
      seen[local] = true;
      --unseen;
    }
  }
  return JoinResult{};
}

// The earliest presentation time among the packets read ahead that are
// shown, in microseconds; the demuxer's start time where none has one. A
// packet that only primes the decoder (marked to be discarded) stays before
// the start, as in the piece itself.
std::int64_t TrackReader::PieceStart() const {
  const AVFormatContext* in = input_->format();
  std::int64_t start = std::numeric_limits<std::int64_t>::max();
  bool found = false;
  for (const AVPacket* packet : ahead_) {
    if (packet->pts == AV_NOPTS_VALUE || map_[packet->stream_index] < 0) continue;
    if ((packet->flags & AV_PKT_FLAG_DISCARD) != 0) continue;
    start = std::min(start, Micro(packet->pts, in->streams[packet->stream_index]->time_base));
    found = true;
  }
  if (found) return start;
  return in->start_time != AV_NOPTS_VALUE ? in->start_time : 0;
}

void TrackReader::Place(std::int64_t shift) {
  shift_ = shift;
  for (Stream& stream : streams_) stream.offset = av_rescale_q(shift, AV_TIME_BASE_Q, stream.outBase);
}

JoinResult TrackReader::EndPiece() {
  const AVFormatContext* in = input_->format();
  if (HeaderStatesDuration(input_->muxer()) && in->duration != AV_NOPTS_VALUE &&
      reached_ + kCutOffSlack < in->duration) {
    return JoinResult{JoinStatus::kRefused, input_->path(), Utf8ToAnsi("文件不完整，可能没有下载完")};
  }
  doneBefore_ += input_->size();
  return JoinResult{};
}

JoinResult TrackReader::Next(AVPacket*& packet) {
  packet = nullptr;
  while (!finished_) {
    if (progress_.cancel.load()) return Cancelled();
    AVPacket* read = nullptr;
    if (!ahead_.empty()) {
      read = ahead_.front();
      ahead_.pop_front();
    } else if (!ended_) {
      read = av_packet_alloc();
      if (read == nullptr) return JoinResult{JoinStatus::kWriteFailed, Path(), ErrorReason(ENOMEM)};
      const int code = av_read_frame(input_->format(), read);
      if (code < 0) {
        av_packet_free(&read);
        if (code != AVERROR_EOF) return ReadFailure(code);
        ended_ = true;
      }
    }
    if (read == nullptr) {
      JoinResult result = EndPiece();
      if (result.status != JoinStatus::kJoined) return result;
      if (piece_ + 1 >= pieces_.size()) {
        finished_ = true;
        break;
      }
      result = OpenPiece(piece_ + 1);
      if (result.status == JoinStatus::kJoined) result = ReadAhead();
      if (result.status != JoinStatus::kJoined) return result;
      start_ = PieceStart();
      // Where the piece goes: the decoding time of each stream's first packet.
      std::vector<std::optional<StreamEnd>> ends;
      std::vector<std::optional<std::int64_t>> firsts(streams_.size());
      for (const Stream& stream : streams_) ends.push_back(stream.end);
      for (const AVPacket* ahead : ahead_) {
        const int local = map_[ahead->stream_index];
        const std::int64_t time = ahead->dts != AV_NOPTS_VALUE ? ahead->dts : ahead->pts;
        if (local < 0 || time == AV_NOPTS_VALUE || firsts[static_cast<std::size_t>(local)]) continue;
        firsts[static_cast<std::size_t>(local)] = Micro(time, streams_[static_cast<std::size_t>(local)].inBase);
      }
      Place(PlacePart(ends, firsts, shift_).shift);
      continue;
    }
    const int s = read->stream_index;
    if (s < 0 || static_cast<std::size_t>(s) >= map_.size() || map_[s] < 0) {
      av_packet_free(&read);
      continue;
    }
    Stream& stream = streams_[static_cast<std::size_t>(map_[s])];
    reached_ = std::max(reached_, Shift(*read, stream));
    read->stream_index = stream.output;
    packet = read;
    break;
  }
  return JoinResult{};
}

std::int64_t TrackReader::Shift(AVPacket& packet, Stream& stream) {
  const auto place = [&stream](std::int64_t time) {
    if (time == AV_NOPTS_VALUE) return time;
    return av_rescale_q_rnd(time, stream.inBase, stream.outBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)) +
           stream.offset;
  };
  std::int64_t reached = 0;
  const std::int64_t at = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (at != AV_NOPTS_VALUE) reached = Micro(at + packet.duration, stream.inBase) - start_;
  std::int64_t pts = place(packet.pts);
  std::int64_t dts = place(packet.dts);
  const std::int64_t duration = av_rescale_q(packet.duration, stream.inBase, stream.outBase);
  // Rounding between time bases must never take a stream back in time.
  if (dts != AV_NOPTS_VALUE && stream.end && dts <= stream.lastDts) {
    const std::int64_t step = stream.lastDts + 1 - dts;
    dts += step;
    if (pts != AV_NOPTS_VALUE) pts += step;
  }
  if (dts != AV_NOPTS_VALUE) {
    if (stream.end) stream.lastStep = dts - stream.lastDts;
    stream.lastDts = dts;
    const std::int64_t end = dts + (duration > 0 ? duration : stream.lastStep);
    stream.end = StreamEnd{Micro(dts, stream.outBase), Micro(end, stream.outBase)};
  }
  packet.pts = pts;
  packet.dts = dts;
  packet.duration = duration;
  packet.pos = -1;
  return reached;
}

std::int64_t TrackReader::Done() const {
  if (finished_ || input_ == nullptr) return doneBefore_;
  return doneBefore_ + input_->position();
}

JoinResult TrackReader::ReadFailure(int code) const {
  if (code == AVERROR_EXIT || progress_.cancel.load()) return Cancelled();
  if (code < 0 && -code < 4096) return JoinResult{JoinStatus::kUnreadable, input_->path(), ErrorReason(-code)};
  return JoinResult{JoinStatus::kRefused, input_->path(), Utf8ToAnsi("文件不完整或已损坏")};
}

void TrackReader::DropAhead() {
  for (AVPacket* packet : ahead_) av_packet_free(&packet);
  ahead_.clear();
}
