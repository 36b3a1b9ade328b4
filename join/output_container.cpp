/*
 * Chooses a muxer and an extension by ruling out MP4 and WebM stream by stream: each picture or
 * sound codec must be on a container's list. MP4 is tried before WebM, and Matroska takes the
 * rest.
 */
#include "join/output_container.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

bool OneOf(const std::string& codec, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), codec) != names.end();
}

}  // namespace

OutputContainer ContainerFor(std::span<const StreamLayout> streams) {
  // Both containers start out allowed, so an empty list, or one holding only other kinds, gives
  // MP4 with .m4a.
  bool mp4 = true;
  bool webm = true;
  bool picture = false;
  for (const StreamLayout& stream : streams) {
    if (stream.kind == MediaKind::kVideo) {
      picture = true;
      mp4 = mp4 && OneOf(stream.codec, {"h264", "hevc", "av1"});
      webm = webm && OneOf(stream.codec, {"vp8", "vp9", "av1"});
    } else if (stream.kind == MediaKind::kAudio) {
      mp4 = mp4 && OneOf(stream.codec, {"aac", "mp3", "opus"});
      webm = webm && OneOf(stream.codec, {"opus", "vorbis"});
    }
  }
  if (mp4) return picture ? OutputContainer{"mp4", ".mp4"} : OutputContainer{"mp4", ".m4a"};
  if (webm) return OutputContainer{"webm", ".webm"};
  return picture ? OutputContainer{"matroska", ".mkv"} : OutputContainer{"matroska", ".mka"};
}
