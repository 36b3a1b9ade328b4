// Feeds arbitrary text to the DASH manifest reader, the choice of
// representations and the planning of their pieces, and checks that a plan
// keeps its bounds: pieces, bytes, ranges and addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/dash_manifest.h"
#include "streams/dash_plan.h"
#include "streams/stream_planner.h"

namespace {

// Traps unless plan keeps its bounds; a plan that is not ready must carry no tracks at all.
void CheckBounds(const StreamPlan& plan) {
  if (plan.status != StreamStatus::kReady) {
    if (!plan.tracks.empty()) __builtin_trap();
    return;
  }
  std::size_t bytes = 0;
  for (const StreamTrack& track : plan.tracks) {
    if (track.pieces.empty() || track.pieces.size() > kMaxStreamPieces) __builtin_trap();
    for (const StreamPiece& piece : track.pieces) {
      if (piece.address.size() > kLongestStreamAddress) __builtin_trap();
      if (piece.range && !RangeFits(*piece.range)) __builtin_trap();
      bytes += PieceBytes(piece);
    }
  }
  // The total runs over every track of the plan, so all tracks together must fit within one
  // kMaxStreamPlanBytes.
  if (bytes > kMaxStreamPlanBytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DashManifest manifest = ReadDashManifest(text, "http://h/d/manifest.mpd");
  // A manifest that was not read successfully must leave no periods behind.
  if (manifest.status != StreamStatus::kReady && !manifest.periods.empty()) __builtin_trap();
  for (const StreamQuality quality : {StreamQuality::kBest, StreamQuality::k720, StreamQuality::kAudio}) {
    const std::vector<StreamTrack> chosen = ChooseDashTracks(manifest, quality);
    // At most two tracks per choice; a ready plan then keeps exactly one track for each chosen.
    if (chosen.size() > 2) __builtin_trap();
    const StreamPlan plan = PlanDash(manifest, chosen);
    if (plan.status == StreamStatus::kReady && plan.tracks.size() != chosen.size()) __builtin_trap();
    CheckBounds(plan);
  }
  for (const TrackRole role : {TrackRole::kBoth, TrackRole::kVideo, TrackRole::kAudio}) {
    const StreamRequest request{StreamKind::kDash, "http://h/d/manifest.mpd", "1", StreamQuality::kBest, role};
    // The fetcher answers every address with the same input, so the manifest and anything it
    // points to are all the fuzz text.
    const StreamPlan plan = PlanStream(request, [&](const std::string&) -> std::optional<FetchedText> {
      return FetchedText{std::string(text), std::string()};
    });
    CheckBounds(plan);
    // For every role, kBoth included, a ready plan from PlanStream holds exactly one track.
    if (plan.status == StreamStatus::kReady && plan.tracks.size() != 1) __builtin_trap();
  }
  return 0;
}
