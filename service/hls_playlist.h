// Reading an HLS playlist: the segments of a media playlist, or the best
// variant of a master playlist.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HlsPlaylist {
  bool valid = false;      // starts with "#EXTM3U"
  bool master = false;     // lists variants rather than segments
  bool encrypted = false;  // a key other than METHOD=NONE: the joined segments are not the video
  std::string bestVariant;  // master: the variant with the highest BANDWIDTH (the first of equals)
  // Media: the initialisation section (EXT-X-MAP) first, then every segment,
  // in order. A segment given as several byte ranges of one file is listed once.
  std::vector<std::string> segments;
};

// Reads the playlist text fetched from `address`; every address in it is
// resolved against `address`.
HlsPlaylist ReadHlsPlaylist(std::string_view text, std::string_view address);
