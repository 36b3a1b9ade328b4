// What a part of a joined video must share with the first part: its
// container and, stream by stream, the kind, codec and picture or sound
// format. Free of FFmpeg, so the comparison is tested on plain records.
#pragma once

#include <string>
#include <vector>

#include "text/text.h"

enum class MediaKind { kVideo, kAudio, kOther };

struct StreamLayout {
  MediaKind kind = MediaKind::kOther;
  std::string codec;      // the codec's short name, as "h264"
  int width = 0;          // video only
  int height = 0;         // video only
  int sampleRate = 0;     // audio only
  int channels = 0;       // audio only
  std::string extradata;  // the codec's out-of-band setup bytes, compared only where `compareSetup`
};

struct PartLayout {
  std::string container;  // the short name of the output container, as "mp4"
  bool compareSetup = false;  // the container keeps codec setup in its header, once for the whole file
  std::vector<StreamLayout> streams;
};

// The first way `part` differs from `first`, in GBK, as
// "第 1 路流的画面大小不同（320x240，第一个文件是 160x120）"; empty when the two can
// be joined.
Text LayoutDifference(const PartLayout& first, const PartLayout& part);
