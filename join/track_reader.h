// Reads the pieces of one track one after another as a single run of packets
// on the output's timeline: each piece placed by PlacePart, times moved into
// the output's time bases, stream numbers into the output's. Used inside the
// join library only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "join/join_input.h"
#include "join/mux_tracks.h"
#include "join/part_timeline.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

class TrackReader {
 public:
  // `pieces` must outlive the reader; `progress.cancel` stops it.
  TrackReader(const JoinTrack& pieces, InputUse use, JoinProgress& progress);
  ~TrackReader();
  TrackReader(const TrackReader&) = delete;
  TrackReader& operator=(const TrackReader&) = delete;

  // Opens the first piece and reads its first packets. kJoined, or what failed.
  JoinResult Open();
  // The first piece (after Open).
  const JoinInput& first() const { return *input_; }
  // The first piece's streams that the output takes, in order (after Open).
  std::vector<const AVStream*> Streams() const;
  // The earliest presentation time among the first packets, in microseconds
  // (after Open).
  std::int64_t Start() const { return start_; }
  // Ties the track to `out` (after its header is written), whose streams from
  // `firstStream` on are the track's, with the first piece moved by `shift`
  // microseconds.
  void Bind(AVFormatContext* out, int firstStream, std::int64_t shift);
  // The next packet on the output's timeline, owned by the caller; null at the
  // track's end. kJoined, or what failed (later pieces are opened as reached
  // and must match the first, as JoinFiles examined them).
  JoinResult Next(AVPacket*& packet);
  // The bytes of the pieces read so far.
  std::int64_t Done() const;

 private:
  struct Stream {
    int output = -1;  // the output's stream number
    AVRational inBase{1, 1};
    AVRational outBase{1, 1};
    std::int64_t offset = 0;     // the piece's shift, in the output's time base
    std::int64_t lastDts = 0;    // in the output's time base
    std::int64_t lastStep = 0;   // the last increase of the decoding time
    std::optional<StreamEnd> end;  // on the joined timeline, microseconds
  };

  JoinResult OpenPiece(std::size_t index);
  JoinResult ReadAhead();
  JoinResult EndPiece();
  JoinResult ReadFailure(int code) const;
  std::int64_t PieceStart() const;
  void Place(std::int64_t shift);
  // Moves the packet to the output; how far into its piece it ends, in microseconds.
  std::int64_t Shift(AVPacket& packet, Stream& stream);
  void DropAhead();

  const JoinTrack& pieces_;
  InputUse use_;
  JoinProgress& progress_;
  std::size_t piece_ = 0;
  std::unique_ptr<JoinInput> input_;
  std::vector<int> map_;  // the piece's stream number -> the track's stream number, -1 for none
  std::vector<Stream> streams_;
  PartLayout firstLayout_;
  std::deque<AVPacket*> ahead_;
  bool ended_ = false;         // the piece ended while reading ahead
  bool finished_ = false;      // every piece was read
  std::int64_t start_ = 0;     // the piece's earliest presentation time, microseconds
  std::int64_t shift_ = 0;     // the piece's shift, microseconds
  std::int64_t reached_ = 0;   // how far into the piece its packets reach, microseconds
  std::int64_t doneBefore_ = 0;
};

// `layout` without the streams a muxed video leaves out, and with no
// container (the pieces of a track may differ in it).
PartLayout MuxedLayout(const PartLayout& layout);

// What JoinFiles and MuxTracks do: every piece examined, then the tracks read
// side by side in time order into `output`, written by `muxer` (the first
// piece's own muxer when null); an existing `output` is treated by `rule`.
JoinResult RunTracks(std::span<const JoinTrack> tracks, const Path& output, const char* muxer, InputUse use,
                     JoinOutputRule rule, JoinProgress& progress);
