// Reading what the extractor (yt-dlp -J) prints about a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_headers.h"

// One thing to download, as the extractor described it.
struct MediaItem {
  std::string url;
  std::string protocol;  // "http", "https", "m3u8_native", "m3u8", "http_dash_segments", ...
  HeaderFields headers;  // its http_headers, and a Cookie line made from its cookies
  std::vector<std::string> fragments;  // addresses of a fragmented stream, in order
  std::string manifestUrl;  // the master playlist or manifest the format came from; may be empty
  std::string formatId;     // the extractor's name for the format
  std::string vcodec;       // "none" when the format has no picture; empty when not said
  std::string acodec;       // "none" when it has no sound; empty when not said
  std::string ext;          // the file name extension the extractor gives it; may be empty
  int width = 0;            // the picture's size when said; 0 when not
  int height = 0;
  std::int64_t fileSize = 0;  // bytes, as the extractor counted or guessed them; 0 when not said
  bool sizeGuessed = false;   // fileSize is the extractor's estimate
  int video = 0;            // which video of the answer it belongs to: 0, 1, ... in order
};

struct ExtractorAnswer {
  bool readable = false;        // false: not the extractor's JSON at all
  std::string title;            // UTF-8
  std::vector<MediaItem> items;  // every part in order; empty when none was found
};

// Reads the JSON of one video or of a playlist (every entry's items, in
// order, nested playlists included). A video gives the address of its chosen
// format, or of each of its requested formats when several are to be joined.
// Each item's Cookie line holds the cookies of its "cookies" field (else its
// video's) that its addresses may carry (see CookieLineFor); the others are
// left out. Entries that are null or carry no address are skipped. Garbage gives
// readable false; never throws.
ExtractorAnswer ReadExtractorJson(std::string_view json);
