// The container a muxed video is written in, chosen by the codecs it holds:
// MP4 wherever MP4 can hold them (players everywhere take it), else WebM for
// the codecs of the web, else Matroska, which holds anything. Free of FFmpeg.
#pragma once

#include <span>

#include "join/join_layout.h"

struct OutputContainer {
  const char* muxer;      // FFmpeg's short name of the muxer: "mp4", "webm", "matroska"
  const char* extension;  // the file name's, as ".mp4"; ".m4a" or ".mka" for sound alone
};

// The container for `streams` (kind and codec name of each); streams of
// another kind than picture or sound are not counted (they are left out of a
// muxed video).
OutputContainer ContainerFor(std::span<const StreamLayout> streams);
