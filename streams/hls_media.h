// Reading an HLS media playlist into the pieces to fetch.
#pragma once

#include <string_view>

#include "streams/stream_plan.h"

// Reads the media playlist text fetched from `address` (the address after
// redirects) into a plan of one track (role kBoth, source `address`):
// - every segment in order, its address made absolute, with #EXT-X-BYTERANGE
//   (an omitted offset follows the previous range of the same resource);
// - an #EXT-X-MAP section as an init piece before the first segment it
//   applies to, again wherever the map changes;
// - #EXT-X-DISCONTINUITY flags the next piece; an #EXT-X-GAP segment is left
//   out and the piece after it flagged instead;
// - #EXT-X-KEY METHOD=AES-128 (KEYFORMAT identity) gives each following
//   piece the key's address and the tag's IV, else the segment's media
//   sequence number (#EXT-X-MEDIA-SEQUENCE counts from there) as the IV;
// - live is true without #EXT-X-ENDLIST (and without PLAYLIST-TYPE VOD).
// Fails with kUnreadable (not a media playlist: a master, not HLS at all, an
// AES-128 key without URI), kProtected (SAMPLE-AES, SAMPLE-AES-CTR, another
// method, or a KEYFORMAT of a DRM system: `detail` names it: "SAMPLE-AES",
// "FairPlay", "Widevine", "PlayReady", or the method or key format as given),
// kEmpty (no segment) or kTooLarge.
StreamPlan ReadHlsMedia(std::string_view text, std::string_view address);
