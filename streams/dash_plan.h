// Choosing representations of a DASH manifest and planning their pieces.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "streams/dash_manifest.h"
#include "streams/stream_plan.h"
#include "streams/stream_quality.h"

// What to fetch from `manifest` for `quality`, as tracks without pieces
// (source: the manifest's address; id: the Representation's), chosen in its
// first period that has any: the picture as ChooseHlsTracks does it (kVideo,
// followed by the sound of the highest bandwidth, when the picture is
// separate), or for kAudio the sound of the highest bandwidth, else the best
// picture. Clear representations are preferred to protected ones. A picture
// in a manifest without any separate sound is kBoth. Empty when the manifest
// has no representation of picture or sound.
std::vector<StreamTrack> ChooseDashTracks(const DashManifest& manifest, StreamQuality quality);

// The track of the representation `id` (in the first period that has it);
// nothing when no period has it. An id that names both a picture and a
// sound is taken as the one `role` names (kAudio: the sound; kVideo: the
// picture; kBoth: the first).
std::optional<StreamTrack> FindDashTrack(const DashManifest& manifest, std::string_view id,
                                         TrackRole role = TrackRole::kBoth);

// The pieces of each of `chosen` (found by id and by being sound or
// picture, as an id may name one of each), period after period: in a
// period without that id, the representation of the same role nearest in
// height, then bandwidth, stands in; the first piece of each later period is
// a discontinuity. Fails with the manifest's own failure, kProtected (detail
// names the scheme), kEmpty (a track without media pieces), kTooLarge or
// kUnreadable (AppendDashPieces says why in `detail`).
StreamPlan PlanDash(const DashManifest& manifest, const std::vector<StreamTrack>& chosen);
