// Feeds arbitrary text to the HLS playlist readers and the variant choice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/hls_master.h"
#include "streams/hls_media.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kAddress = "http://h/a/index.m3u8?x=1";
  const HlsMaster master = ReadHlsMaster(text, kAddress);
  if (master.master && !master.valid) __builtin_trap();
  for (const StreamQuality quality : {StreamQuality::kBest, StreamQuality::k480, StreamQuality::kAudio}) {
    const std::vector<StreamTrack> tracks = ChooseHlsTracks(master, quality);
    if (tracks.size() > 2 || (tracks.empty() && !master.variants.empty())) __builtin_trap();
  }
  const StreamPlan plan = ReadHlsMedia(text, kAddress);
  if (plan.status == StreamStatus::kReady) {
    if (plan.tracks.size() != 1 || plan.tracks[0].pieces.size() > kMaxStreamPieces) __builtin_trap();
    bool anyMedia = false;
    for (const StreamPiece& piece : plan.tracks[0].pieces) {
      if (piece.address.empty()) __builtin_trap();
      anyMedia = anyMedia || piece.kind == PieceKind::kMedia;
    }
    if (!anyMedia) __builtin_trap();
  } else if (!plan.tracks.empty()) {
    __builtin_trap();
  }
  return 0;
}
