// Reading an HLS master playlist (its variants and audio renditions) and
// choosing what to fetch from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "streams/stream_plan.h"
#include "streams/stream_quality.h"

// One #EXT-X-STREAM-INF and the address on the line after it.
struct HlsVariant {
  std::string address;         // absolute
  std::int64_t bandwidth = 0;  // BANDWIDTH, else AVERAGE-BANDWIDTH; 0 when neither
  int width = 0;               // RESOLUTION; 0 when not given
  int height = 0;
  std::string codecs;      // CODECS
  std::string audioGroup;  // AUDIO: the GROUP-ID of its sound renditions
};

// One #EXT-X-MEDIA:TYPE=AUDIO.
struct HlsRendition {
  std::string group;        // GROUP-ID
  std::string name;         // NAME
  std::string language;     // LANGUAGE
  std::string address;      // URI made absolute; empty: the sound is inside the variants
  bool isDefault = false;   // DEFAULT=YES
  bool autoSelect = false;  // AUTOSELECT=YES
};

struct HlsMaster {
  bool valid = false;                // the text starts with #EXTM3U
  bool master = false;               // it lists variants; false: a media playlist (or an empty one)
  std::vector<HlsVariant> variants;  // in playlist order
  std::vector<HlsRendition> audio;   // in playlist order
  // Its variants and renditions would take more than kMaxStreamPlanBytes:
  // reading stopped there.
  bool tooLarge = false;
};

// Reads the playlist text fetched from `address` (the address after
// redirects); every address in it is made absolute against `address`; a
// variant or rendition whose address is longer than kLongestStreamAddress
// is left out. Never fails: what is not a playlist gives valid false.
HlsMaster ReadHlsMaster(std::string_view text, std::string_view address);

// True when the text is an HLS playlist that lists variants.
bool IsHlsMaster(std::string_view text);

// The sound rendition of `group` to fetch beside a picture of that group:
// the DEFAULT one, else the first AUTOSELECT one, else the first; null when
// the group has none, or when that one has no address (its sound is inside
// the variants).
const HlsRendition* SoundOfGroup(const HlsMaster& master, std::string_view group);

// What to fetch from `master` for `quality`, as tracks without pieces (their
// `source` is the media playlist to read with ReadHlsMedia):
// - a picture: the highest variant not above the quality's height (the
//   lowest when all are higher), then the highest bandwidth; its sound
//   rendition (DEFAULT, else AUTOSELECT, else the first with an address)
//   follows as an audio track, and the variant is then video only (when the
//   master names no CODECS for the variant, the rendition's track is marked
//   soundIfMissing: it is wanted only if the variant's segments carry no
//   sound of their own);
// - kAudio: the sound rendition of the best variant, else the best variant of
//   sound alone, else the best variant.
// Empty when the master has no variants.
std::vector<StreamTrack> ChooseHlsTracks(const HlsMaster& master, StreamQuality quality);
