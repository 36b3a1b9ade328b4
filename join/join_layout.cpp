/*
 * Finds the first way a part's layout differs from the first part's and words it in GBK. Checks
 * run in a fixed order: container, stream count, then per stream kind, codec, picture size or
 * sample rate and channels, and setup bytes where the first part's container keeps them. The first
 * mismatch found is the only one reported, and an empty Text means the part can be joined.
 */
#include "join/join_layout.h"

#include <string>

#include "text/code_page.h"

namespace {

std::string KindName(MediaKind kind) {
  switch (kind) {
    case MediaKind::kVideo: return "视频";
    case MediaKind::kAudio: return "音频";
    case MediaKind::kOther: return "其他";
  }
  // Reached only for a value outside the enum's three members.
  return std::string();
}

// "第 N 路流的WHAT不同（PART，第一个文件是 FIRST）" in GBK; N counts from 1.
Text StreamDifference(std::size_t index, const std::string& what, const std::string& part, const std::string& first) {
  // Index 0 is shown as "第 1 路流", matching how users count streams.
  return Utf8ToGbk("第 " + std::to_string(index + 1) + " 路流的" + what + "不同（" + part + "，第一个文件是 " + first +
                    "）");
}

std::string Size(const StreamLayout& stream) {
  return std::to_string(stream.width) + "x" + std::to_string(stream.height);
}

}  // namespace

Text LayoutDifference(const PartLayout& first, const PartLayout& part) {
  if (part.container != first.container) {
    return Utf8ToGbk("容器格式不同（" + part.container + "，第一个文件是 " + first.container + "）");
  }
  if (part.streams.size() != first.streams.size()) {
    return Utf8ToGbk("流的数目不同（" + std::to_string(part.streams.size()) + " 路，第一个文件是 " +
                      std::to_string(first.streams.size()) + " 路）");
  }
  for (std::size_t i = 0; i < first.streams.size(); ++i) {
    const StreamLayout& a = first.streams[i];
    const StreamLayout& b = part.streams[i];
    // Kind is checked first, so the size and sound checks below only ever compare streams of the
    // same kind.
    if (b.kind != a.kind) return StreamDifference(i, "类型", KindName(b.kind), KindName(a.kind));
    if (b.codec != a.codec) return StreamDifference(i, "编码", b.codec, a.codec);
    if (a.kind == MediaKind::kVideo && (b.width != a.width || b.height != a.height)) {
      return StreamDifference(i, "画面大小", Size(b), Size(a));
    }
    if (a.kind == MediaKind::kAudio) {
      if (b.sampleRate != a.sampleRate) {
        return StreamDifference(i, "采样率", std::to_string(b.sampleRate) + " Hz", std::to_string(a.sampleRate) + " Hz");
      }
      if (b.channels != a.channels) {
        return StreamDifference(i, "声道数", std::to_string(b.channels), std::to_string(a.channels));
      }
    }
    // Only the first part's flag is read; as containers are compared above, both flags come from
    // the same table entry.
    if (first.compareSetup && b.extradata != a.extradata) {
      return Utf8ToGbk("第 " + std::to_string(i + 1) + " 路流的编码参数不同");
    }
  }
  return Text();
}
