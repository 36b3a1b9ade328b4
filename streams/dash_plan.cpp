/*
 * Turns a read DASH manifest first into tracks to fetch, then into a StreamPlan of pieces.
 * ChooseDashTracks looks only at the first period that has representations and picks one picture
 * and one sound through Best, which ranks clear representations above protected ones before
 * anything else. FindDashTrack looks a track up by id. PlanDash then walks every period for each
 * chosen track, matching it by id and kind or else by the nearest representation of its role. It
 * appends pieces through AppendDashPieces, with one DashPieceBudget shared by all tracks, so the
 * size limit covers the whole plan.
 */
#include "streams/dash_plan.h"

#include <cstdlib>

#include "streams/dash_segments.h"

namespace {

// Copies only the identifying and ranking fields; pieces stay empty, and source is the manifest's
// address, shared by every track of one manifest.
StreamTrack TrackOf(const DashManifest& manifest, const DashRepresentation& representation) {
  StreamTrack track;
  track.role = representation.role;
  track.source = manifest.address;
  track.id = representation.id;
  track.codecs = representation.codecs;
  track.width = representation.width;
  track.height = representation.height;
  track.bandwidth = representation.bandwidth;
  return track;
}

const DashPeriod* FirstPeriodWithRepresentations(const DashManifest& manifest) {
  for (const DashPeriod& period : manifest.periods) {
    if (!period.representations.empty()) return &period;
  }
  return nullptr;
}

// The best of `period`'s representations whose role `wanted` accepts, clear
// ones first; null when there is none.
template <typename Wanted, typename Better>
const DashRepresentation* Best(const DashPeriod& period, Wanted wanted, Better better) {
  const DashRepresentation* best = nullptr;
  for (const DashRepresentation& representation : period.representations) {
    if (!wanted(representation)) continue;
    if (best == nullptr) {
      best = &representation;
      continue;
    }
    const bool clear = representation.protection.empty();
    const bool bestClear = best->protection.empty();
    // When exactly one of the two is clear, the clear one wins whatever `better` says; otherwise
    // `better` decides, and a tie keeps the earlier one. Example: a protected 1080 picture, then a
    // clear 360 one: the clear 360 replaces it.
    if (clear != bestClear ? clear : better(representation, *best)) best = &representation;
  }
  return best;
}

// Picture means anything that is not pure sound, so kBoth representations (muxed or of unknown
// kind) count as pictures.
bool IsPicture(const DashRepresentation& representation) { return representation.role != TrackRole::kAudio; }
bool IsSound(const DashRepresentation& representation) { return representation.role == TrackRole::kAudio; }

// Only representations of exactly the track's role compete; smaller height difference wins, then
// smaller bandwidth difference. For a 1080 track, a 720 picture (off by 360) beats a 480 one (off
// by 600).
const DashRepresentation* StandIn(const DashPeriod& period, const StreamTrack& track) {
  return Best(
      period, [&](const DashRepresentation& r) { return r.role == track.role; },
      [&](const DashRepresentation& a, const DashRepresentation& b) {
        // Absolute differences treat pictures above and below the wanted height alike.
        const int aHeight = std::abs(a.height - track.height);
        const int bHeight = std::abs(b.height - track.height);
        if (aHeight != bHeight) return aHeight < bHeight;
        return std::llabs(a.bandwidth - track.bandwidth) < std::llabs(b.bandwidth - track.bandwidth);
      });
}

// The first match by id alone, whatever its kind.
const DashRepresentation* WithId(const DashPeriod& period, std::string_view id) {
  for (const DashRepresentation& representation : period.representations) {
    if (representation.id == id) return &representation;
  }
  return nullptr;
}

// The representation `id` of the kind `track` is (sound, or picture): an id
// that an audio and a video adaptation set both use names two of them.
const DashRepresentation* WithIdFor(const DashPeriod& period, const StreamTrack& track) {
  // A kBoth or kVideo track counts as picture here, so it matches any representation with its id
  // that is not kAudio.
  const bool sound = track.role == TrackRole::kAudio;
  for (const DashRepresentation& representation : period.representations) {
    if (representation.id == track.id && IsSound(representation) == sound) return &representation;
  }
  return nullptr;
}

}  // namespace

std::vector<StreamTrack> ChooseDashTracks(const DashManifest& manifest, StreamQuality quality) {
  // Choosing looks at a single period; other periods are reached only when PlanDash finds
  // substitutes in them.
  const DashPeriod* period = FirstPeriodWithRepresentations(manifest);
  if (period == nullptr) return {};
  const DashRepresentation* picture =
      Best(*period, IsPicture, [&](const DashRepresentation& a, const DashRepresentation& b) {
        return PreferPicture(quality, a.height, a.bandwidth, b.height, b.bandwidth);
      });
  // The sound of the highest bandwidth; on equal bandwidth the one earlier in the manifest stays.
  const DashRepresentation* sound =
      Best(*period, IsSound,
           [](const DashRepresentation& a, const DashRepresentation& b) { return a.bandwidth > b.bandwidth; });
  // For kAudio a sound is returned alone; with no sound at all, the best picture is returned below
  // as kBoth.
  if (quality == StreamQuality::kAudio && sound != nullptr) return {TrackOf(manifest, *sound)};
  if (picture == nullptr)
    return sound != nullptr ? std::vector<StreamTrack>{TrackOf(manifest, *sound)} : std::vector<StreamTrack>{};
  StreamTrack pictureTrack = TrackOf(manifest, *picture);
  // Picture and sound are split only when the picture is kVideo; a kBoth picture already carries
  // sound, so a separate sound is not added.
  if (picture->role == TrackRole::kVideo && sound != nullptr && quality != StreamQuality::kAudio) {
    return {pictureTrack, TrackOf(manifest, *sound)};
  }
  // A picture returned alone is marked kBoth, so a kVideo picture in a manifest without sound is
  // fetched as the whole video.
  pictureTrack.role = TrackRole::kBoth;
  return {pictureTrack};
}

std::optional<StreamTrack> FindDashTrack(const DashManifest& manifest, std::string_view id, TrackRole role) {
  for (const DashPeriod& period : manifest.periods) {
    // Periods are scanned in order, and the first one holding the id decides; later periods are
    // not consulted.
    const DashRepresentation* representation = WithId(period, id);
    if (representation == nullptr) continue;
    // For a specific role, a representation of that kind with the same id in this period is
    // preferred; if there is none, the first id match is kept.
    if (role != TrackRole::kBoth) {
      // A temporary track carrying only id and role, so that WithIdFor can be reused.
      StreamTrack wanted;
      wanted.id = std::string(id);
      wanted.role = role;
      if (const DashRepresentation* ofRole = WithIdFor(period, wanted)) representation = ofRole;
    }
    return TrackOf(manifest, *representation);
  }
  return std::nullopt;
}

StreamPlan PlanDash(const DashManifest& manifest, const std::vector<StreamTrack>& chosen) {
  StreamPlan plan;
  // live is copied before any failure check, so even a failed plan reports whether the manifest
  // was dynamic.
  plan.live = manifest.live;
  if (manifest.status != StreamStatus::kReady) {
    plan.status = manifest.status;
    plan.detail = manifest.detail;
    return plan;
  }
  // A limit reached while planning the second track also counts the bytes the first track has
  // already taken.
  DashPieceBudget budget;  // over every track of the plan
  for (const StreamTrack& wanted : chosen) {
    // The pieces of the chosen track are cleared, so pieces passed in are never carried into the
    // plan.
    StreamTrack track = wanted;
    track.pieces.clear();
    bool anyMedia = false;
    for (const DashPeriod& period : manifest.periods) {
      // Exact id and kind first, then the nearest representation of the same role; a period with
      // neither adds nothing to this track.
      const DashRepresentation* representation = WithIdFor(period, wanted);
      if (representation == nullptr) representation = StandIn(period, wanted);
      if (representation == nullptr) continue;
      // A protected representation ends the whole plan and discards the tracks built so far;
      // detail names the scheme.
      if (!representation->protection.empty()) {
        plan.status = StreamStatus::kProtected;
        plan.detail = representation->protection;
        plan.tracks.clear();
        return plan;
      }
      // Index of this period's first piece, used to mark the boundary and to scan only the pieces
      // this period added.
      const std::size_t first = track.pieces.size();
      if (!AppendDashPieces(*representation, period.duration, track.pieces, budget)) {
        plan.status = budget.status;
        plan.detail = budget.detail;
        plan.tracks.clear();
        return plan;
      }
      // A boundary is marked only after earlier pieces and only if this period added any. Example:
      // pieces 0–2 from period one and 3–5 from period two mark piece 3.
      if (first > 0 && first < track.pieces.size()) track.pieces[first].discontinuity = true;
      for (std::size_t i = first; i < track.pieces.size(); ++i) {
        anyMedia = anyMedia || track.pieces[i].kind == PieceKind::kMedia;
      }
    }
    // Init pieces alone do not count: a track with no media piece in any period fails with its id
    // as detail.
    if (!anyMedia) {
      plan.status = StreamStatus::kEmpty;
      plan.detail = wanted.id;
      plan.tracks.clear();
      return plan;
    }
    plan.tracks.push_back(std::move(track));
  }
  // Reached without tracks only when `chosen` was empty.
  if (plan.tracks.empty()) plan.status = StreamStatus::kEmpty;
  return plan;
}
