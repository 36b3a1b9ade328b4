#include "streams/stream_planner.h"

#include <cstdint>

#include "streams/dash_manifest.h"
#include "streams/dash_plan.h"
#include "streams/hls_master.h"
#include "streams/hls_media.h"

namespace {

constexpr const char* kLongAddress = "an address longer than 8 KiB";

StreamPlan Failed(StreamStatus status, std::string detail) {
  StreamPlan plan;
  plan.status = status;
  plan.detail = std::move(detail);
  return plan;
}

// The media playlist at `address` read into a plan of one track.
StreamPlan MediaPlan(const std::string& address, const FetchText& fetch) {
  const std::optional<FetchedText> text = fetch(address);
  if (!text) return Failed(StreamStatus::kFetchFailed, address);
  return ReadHlsMedia(text->body, text->address.empty() ? address : text->address);
}

StreamPlan PlanHls(const StreamRequest& request, const FetchText& fetch) {
  const std::optional<FetchedText> text = fetch(request.address);
  if (!text) return Failed(StreamStatus::kFetchFailed, request.address);
  const std::string& address = text->address.empty() ? request.address : text->address;
  if (address.size() > kLongestStreamAddress) return Failed(StreamStatus::kUnreadable, kLongAddress);
  if (!IsHlsMaster(text->body)) return ReadHlsMedia(text->body, address);
  const HlsMaster master = ReadHlsMaster(text->body, address);
  if (master.tooLarge) return Failed(StreamStatus::kTooLarge, "it lists too many variants");
  const std::vector<StreamTrack> chosen = ChooseHlsTracks(master, request.quality);
  if (chosen.empty()) return Failed(StreamStatus::kEmpty, "no variant");
  StreamPlan plan;
  for (const StreamTrack& wanted : chosen) {
    StreamPlan media = MediaPlan(wanted.source, fetch);
    if (media.status != StreamStatus::kReady) {
      if (media.status == StreamStatus::kUnreadable && media.detail == "a master playlist") {
        media.detail = "a master playlist inside a master playlist";
      }
      return media;
    }
    StreamTrack track = wanted;
    track.pieces = std::move(media.tracks.front().pieces);
    plan.tracks.push_back(std::move(track));
    plan.live = plan.live || media.live;
  }
  return plan;
}

StreamPlan PlanDashStream(const StreamRequest& request, const FetchText& fetch) {
  const std::optional<FetchedText> text = fetch(request.address);
  if (!text) return Failed(StreamStatus::kFetchFailed, request.address);
  const std::string& address = text->address.empty() ? request.address : text->address;
  if (address.size() > kLongestStreamAddress) return Failed(StreamStatus::kUnreadable, kLongAddress);
  const DashManifest manifest = ReadDashManifest(text->body, address);
  if (manifest.status != StreamStatus::kReady) return PlanDash(manifest, {});
  std::vector<StreamTrack> chosen;
  if (request.track.empty()) {
    chosen = ChooseDashTracks(manifest, request.quality);
  } else if (std::optional<StreamTrack> track = FindDashTrack(manifest, request.track, request.role)) {
    chosen.push_back(std::move(*track));
  } else {
    return Failed(StreamStatus::kEmpty, request.track);
  }
  return PlanDash(manifest, chosen);
}

// True when the ranges of each track of `plan` add up to what one file can
// hold: their bytes are laid one after another in the track's part file.
bool RangesFitAFile(const StreamPlan& plan) {
  for (const StreamTrack& track : plan.tracks) {
    std::uint64_t total = 0;
    for (const StreamPiece& piece : track.pieces) {
      if (!piece.range) continue;
      if (!RangeFits(*piece.range) || piece.range->length > static_cast<std::uint64_t>(INT64_MAX) - total) {
        return false;
      }
      total += piece.range->length;
    }
  }
  return true;
}

}  // namespace

StreamPlan PlanStream(const StreamRequest& request, const FetchText& fetch) {
  if (request.address.size() > kLongestStreamAddress) return Failed(StreamStatus::kUnreadable, kLongAddress);
  StreamPlan plan = request.kind == StreamKind::kDash ? PlanDashStream(request, fetch) : PlanHls(request, fetch);
  if (plan.status == StreamStatus::kReady && !RangesFitAFile(plan)) {
    return Failed(StreamStatus::kTooLarge, "its byte ranges add up to more than a file can hold");
  }
  return plan;
}
