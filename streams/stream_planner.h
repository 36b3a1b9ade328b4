// From a stream's address to its plan: fetches the playlists or the
// manifest through a caller's fetcher and reads them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "streams/stream_plan.h"
#include "streams/stream_quality.h"

enum class StreamKind {
  kHls,   // an HLS playlist: a media playlist, or a master to choose from
  kDash,  // a DASH manifest
};

struct StreamRequest {
  StreamKind kind = StreamKind::kHls;
  std::string address;                           // the playlist or manifest
  std::string track;                             // DASH: the Representation to fetch; empty: choose by `quality`
  StreamQuality quality = StreamQuality::kBest;  // for a master playlist, or a manifest without `track`
  TrackRole role = TrackRole::kBoth;             // DASH: `track` is this one's picture (kVideo) or sound (kAudio)
};

// A fetched playlist or manifest.
struct FetchedText {
  std::string body;
  std::string address;  // where it came from after redirects; empty: the address asked for
};

// Fetches `address` (with whatever headers the caller's row needs); nothing
// when it could not. May be called several times for one plan.
using FetchText = std::function<std::optional<FetchedText>(const std::string& address)>;

// The plan for `request`: HLS media playlists are read as they are, a
// master's choice (ChooseHlsTracks) is fetched and read track by track; a
// manifest's chosen tracks (or the one named) are planned with PlanDash.
// Fails with kFetchFailed (detail: the address that gave nothing), a
// master that leads to another master (kUnreadable), a named representation
// that is not there (kEmpty, detail: its id), or whatever the readers report.
// A plan whose ranges in one track add up past what a file can hold
// (2^63 - 1 bytes) is kTooLarge; an address over kLongestStreamAddress is
// kUnreadable. A plan is live when any of its tracks is.
StreamPlan PlanStream(const StreamRequest& request, const FetchText& fetch);
