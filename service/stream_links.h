// One video's formats, as the extractor described them, made into the links
// of the answer: a stream is one link (its playlist or manifest), and a
// picture and a sound to be muxed are marked as one group.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "service/answer_writer.h"
#include "extractor/extractor_json.h"
#include "service/playlist_source.h"
#include "streams/stream_quality.h"

struct VideoLinks {
  bool ok = true;
  std::vector<AnswerLink> links;
  std::string reason;  // on failure: why, in Chinese (UTF-8)
  std::string detail;  // on failure: the address concerned, or the scheme that protects the video
};

// The links of `items`, the formats of one video in order, each playlist and
// manifest fetched through `playlists` with the format's headers, each fetch
// given `secondsLeft()` seconds (at least one):
// - HLS: the media playlist; a master playlist is resolved to what `quality`
//   chooses (a picture and its separate sound are two links); a variant
//   whose master gives its sound apart gets that sound as a second link;
// - DASH: the manifest, with the Representation the format names;
// - another fragmented format: each fragment, as before; a file: itself.
// Picture-only and sound-only links carry their role, and share `group` when
// the video has both. Fails when a playlist or manifest cannot be read, a
// media playlist has no segment, or the video is protected (SAMPLE-AES, DRM).
VideoLinks MakeVideoLinks(const std::vector<MediaItem>& items, StreamQuality quality, std::string_view group,
                          PlaylistSource& playlists, const std::function<int()>& secondsLeft);
