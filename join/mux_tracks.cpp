/*
 * Muxes tracks of pieces into one output by copying packets. Every piece is first opened and
 * compared with its track's first piece; then one TrackReader per track feeds a single JoinOutput,
 * and the loop writes whichever pending packet has the earliest decoding time, holding at most one
 * packet per track. The JoinProgress is shared throughout: examination and output read its cancel
 * flag, its total is stored once examination passes, and done, reached and onPacket follow each
 * write.
 */
#include "join/mux_tracks.h"

#include <algorithm>
#include <limits>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include "join/join_output.h"
#include "join/track_reader.h"
#include "text/code_page.h"

namespace {

JoinResult Cancelled() { return JoinResult{JoinStatus::kCancelled, Path(), Text()}; }

// A refusal that names no file, its message passed through Utf8ToAnsi.
JoinResult NothingToJoin() { return JoinResult{JoinStatus::kRefused, Path(), Utf8ToAnsi("没有要合并的文件")}; }

// Opens every piece, one at a time so that only one piece's buffers are held
// at once, and compares it with its track's first. The pieces' total size.
JoinResult Examine(std::span<const JoinTrack> tracks, InputUse use, const std::atomic<bool>& cancel,
                   std::int64_t& total) {
  total = 0;
  for (const JoinTrack& track : tracks) {
    PartLayout first;
    for (std::size_t i = 0; i < track.size(); ++i) {
      if (cancel.load()) return Cancelled();
      JoinResult failure;
      std::unique_ptr<JoinInput> input = JoinInput::Open(track[i], use, cancel, failure);
      if (input == nullptr) return failure;
      // Under kMux both sides are compared in MuxedLayout form, the same form that ChooseContainer
      // and TrackHasSound read.
      const PartLayout layout = use == InputUse::kMux ? MuxedLayout(input->layout()) : input->layout();
      // Each piece is compared only with its own track's first piece; different tracks may hold
      // different streams.
      if (i == 0) {
        first = layout;
      } else {
        // An empty difference means a match; otherwise this piece is named, with the difference as
        // the message.
        Text difference = LayoutDifference(first, layout);
        if (!difference.empty()) return JoinResult{JoinStatus::kMismatch, track[i].path, std::move(difference)};
      }
      total += input->size();
    }
  }
  return JoinResult{};
}

// The next packet's decoding time on the output's timeline, in microseconds.
std::int64_t WriteTime(const AVFormatContext& out, const AVPacket& packet) {
  // Prefers dts and falls back to pts; with neither, the minimum is returned, so such a packet
  // wins the comparison in RunTracks and is written first. For example, dts 90000 in a 1/90000
  // time base gives 1,000,000.
  const std::int64_t time = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
  if (time == AV_NOPTS_VALUE) return std::numeric_limits<std::int64_t>::min();
  return av_rescale_q(time, out.streams[packet.stream_index]->time_base, AV_TIME_BASE_Q);
}

// Where the packet ends on the output's timeline, in microseconds (0 when
// it has no time).
std::int64_t PacketEnd(const AVFormatContext& out, const AVPacket& packet) {
  // Prefers pts here, and a negative duration counts as 0. For example, pts 1024 with duration
  // 1024 in 1/44100 gives 2048/44100 s, which rounds to 46,440 microseconds.
  const std::int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return 0;
  const std::int64_t end = time + std::max<std::int64_t>(0, packet.duration);
  return av_rescale_q(end, out.streams[packet.stream_index]->time_base, AV_TIME_BASE_Q);
}

}  // namespace

JoinResult RunTracks(std::span<const JoinTrack> tracks, const Path& output, const char* muxer, InputUse use,
                     JoinOutputRule rule, JoinProgress& progress) {
  // Problems are reported through the result; FFmpeg's own log stays quiet.
  av_log_set_level(AV_LOG_QUIET);
  if (tracks.empty()) return NothingToJoin();
  for (const JoinTrack& track : tracks) {
    if (track.empty()) return NothingToJoin();
  }
  std::int64_t total = 0;
  // Examination finishes before any output exists, so a mismatched or unreadable piece leaves
  // nothing written.
  JoinResult result = Examine(tracks, use, progress.cancel, total);
  if (result.status != JoinStatus::kJoined) return result;
  progress.total.store(total);

  std::vector<std::unique_ptr<TrackReader>> readers;
  std::vector<const AVStream*> streams;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (const JoinTrack& track : tracks) {
    readers.push_back(std::make_unique<TrackReader>(track, use, progress));
    result = readers.back()->Open();
    if (result.status != JoinStatus::kJoined) return result;
    // Streams are gathered in track order, and the firstStream counter below follows the same
    // order, so each reader's streams map onto their output indexes.
    const std::vector<const AVStream*> own = readers.back()->Streams();
    streams.insert(streams.end(), own.begin(), own.end());
    earliest = std::min(earliest, readers.back()->Start());
    latest = std::max(latest, readers.back()->Start());
  }
  JoinResult failure;
  std::unique_ptr<JoinOutput> out = JoinOutput::Start(
      output, streams, muxer != nullptr ? muxer : readers.front()->first().muxer(), rule, progress.cancel, failure);
  if (out == nullptr) return failure;
  // Tracks of one timeline stay in step; tracks whose times lie apart each start at zero.
  const bool together = latest - earliest <= kRunOnSlack;
  int firstStream = 0;
  for (auto& reader : readers) {
    const auto count = static_cast<int>(reader->Streams().size());
    reader->Bind(out->format(), firstStream, together ? -earliest : -reader->Start());
    firstStream += count;
  }

  // pending holds at most one read-ahead packet per track; ended marks a track whose Next call
  // left no packet.
  std::vector<AVPacket*> pending(readers.size(), nullptr);
  std::vector<bool> ended(readers.size(), false);
  while (true) {
    int next = -1;
    for (std::size_t t = 0; t < readers.size() && result.status == JoinStatus::kJoined; ++t) {
      if (pending[t] == nullptr && !ended[t]) {
        result = readers[t]->Next(pending[t]);
        ended[t] = pending[t] == nullptr;
      }
      // The strict < keeps the lower track index when times are equal.
      if (pending[t] != nullptr && (next < 0 || WriteTime(*out->format(), *pending[t]) <
                                                    WriteTime(*out->format(), *pending[static_cast<std::size_t>(next)]))) {
        next = static_cast<int>(t);
      }
    }
    if (result.status != JoinStatus::kJoined || next < 0) break;
    AVPacket*& packet = pending[static_cast<std::size_t>(next)];
    progress.reached.store(std::max(progress.reached.load(), PacketEnd(*out->format(), *packet)));
    result = out->Write(*packet);
    // av_packet_free also nulls the slot, so that track is read again on the next pass.
    av_packet_free(&packet);
    if (result.status != JoinStatus::kJoined) break;
    std::int64_t done = 0;
    for (const auto& reader : readers) done += reader->Done();
    progress.done.store(done);
    // onPacket runs on this thread after every write, before the next packet is chosen, and it may
    // set the cancel flag.
    if (progress.onPacket) progress.onPacket(done);
  }
  for (AVPacket*& packet : pending) av_packet_free(&packet);
  if (result.status != JoinStatus::kJoined) return result;
  // After a full run, done is set to total whatever the readers' own counts reached.
  progress.done.store(total);
  // A cancel raised during the last write still prevents Finish.
  if (progress.cancel.load()) return Cancelled();
  return out->Finish();
}

// Only the first piece is read; an empty track or an unreadable piece gives false.
bool TrackHasSound(const JoinTrack& track, const std::atomic<bool>& cancel) {
  av_log_set_level(AV_LOG_QUIET);
  if (track.empty()) return false;
  JoinResult failure;
  const std::unique_ptr<JoinInput> input = JoinInput::Open(track.front(), InputUse::kMux, cancel, failure);
  if (input == nullptr) return false;
  const PartLayout layout = MuxedLayout(input->layout());
  return std::any_of(layout.streams.begin(), layout.streams.end(),
                     [](const StreamLayout& stream) { return stream.kind == MediaKind::kAudio; });
}

// Pools the MuxedLayout streams of each track's first piece; container is set only when the call
// succeeds.
JoinResult ChooseContainer(std::span<const JoinTrack> tracks, OutputContainer& container,
                           const std::atomic<bool>& cancel) {
  av_log_set_level(AV_LOG_QUIET);
  std::vector<StreamLayout> streams;
  for (const JoinTrack& track : tracks) {
    if (track.empty()) return NothingToJoin();
    JoinResult failure;
    std::unique_ptr<JoinInput> input = JoinInput::Open(track.front(), InputUse::kMux, cancel, failure);
    if (input == nullptr) return failure;
    const PartLayout layout = MuxedLayout(input->layout());
    streams.insert(streams.end(), layout.streams.begin(), layout.streams.end());
  }
  if (streams.empty()) return NothingToJoin();
  container = ContainerFor(streams);
  return JoinResult{};
}

JoinResult MuxTracks(std::span<const JoinTrack> tracks, const Path& output, const char* muxer, JoinProgress& progress,
                     JoinOutputRule rule) {
  return RunTracks(tracks, output, muxer, InputUse::kMux, rule, progress);
}
