// Feeds arbitrary text to the DASH manifest reader, the choice of
// representations and the planning of their pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/dash_manifest.h"
#include "streams/dash_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DashManifest manifest = ReadDashManifest(text, "http://h/d/manifest.mpd");
  if (manifest.status != StreamStatus::kReady && !manifest.periods.empty()) __builtin_trap();
  for (const StreamQuality quality : {StreamQuality::kBest, StreamQuality::k720, StreamQuality::kAudio}) {
    const std::vector<StreamTrack> chosen = ChooseDashTracks(manifest, quality);
    if (chosen.size() > 2) __builtin_trap();
    const StreamPlan plan = PlanDash(manifest, chosen);
    if (plan.status == StreamStatus::kReady && plan.tracks.size() != chosen.size()) __builtin_trap();
    for (const StreamTrack& track : plan.tracks) {
      if (track.pieces.empty() || track.pieces.size() > kMaxStreamPieces) __builtin_trap();
    }
  }
  return 0;
}
