// Feeds arbitrary text to the HLS playlist readers, the variant choice and
// the planner (every playlist it fetches is the same text), and checks that
// a plan keeps its bounds: pieces, bytes, ranges and addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/hls_master.h"
#include "streams/hls_media.h"
#include "streams/stream_planner.h"

namespace {

// Traps unless `plan` keeps every bound a plan has.
void CheckBounds(const StreamPlan& plan) {
  if (plan.status != StreamStatus::kReady) {
    if (!plan.tracks.empty()) __builtin_trap();
    return;
  }
  std::size_t bytes = 0;
  for (const StreamTrack& track : plan.tracks) {
    if (track.pieces.empty() || track.pieces.size() > kMaxStreamPieces) __builtin_trap();
    for (const StreamPiece& piece : track.pieces) {
      if (piece.address.empty() || piece.address.size() > kLongestStreamAddress) __builtin_trap();
      if (piece.key.address.size() > kLongestStreamAddress) __builtin_trap();
      if (piece.range && !RangeFits(*piece.range)) __builtin_trap();
      bytes += PieceBytes(piece);
    }
  }
  // One plan reads at most two playlists (a picture and its sound), each bounded.
  if (bytes > 2 * kMaxStreamPlanBytes) __builtin_trap();
}

}  // namespace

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
  CheckBounds(plan);
  if (plan.status == StreamStatus::kReady) {
    if (plan.tracks.size() != 1) __builtin_trap();
    bool anyMedia = false;
    for (const StreamPiece& piece : plan.tracks[0].pieces) anyMedia = anyMedia || piece.kind == PieceKind::kMedia;
    if (!anyMedia) __builtin_trap();
  }
  const StreamRequest request{StreamKind::kHls, std::string(kAddress), std::string(), StreamQuality::kBest};
  const StreamPlan planned = PlanStream(request, [&](const std::string&) -> std::optional<FetchedText> {
    return FetchedText{std::string(text), std::string()};
  });
  CheckBounds(planned);
  return 0;
}
