#include "streams/media_codecs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {

constexpr std::array<std::string_view, 12> kVideo = {"avc1", "avc3", "hvc1", "hev1", "av01", "vp09",
                                                     "vp8",  "vp9",  "dvh1", "dvhe", "mp4v", "theora"};
constexpr std::array<std::string_view, 10> kAudio = {"mp4a", "ac-3",   "ec-3", "opus", "flac",
                                                     "mp3",  "vorbis", "alac", "dtsc", "dtse"};

template <std::size_t N>
bool AnyCodecIn(std::string_view codecs, const std::array<std::string_view, N>& names) {
  while (!codecs.empty()) {
    const std::size_t comma = codecs.find(',');
    std::string_view one = codecs.substr(0, comma);
    codecs = comma == std::string_view::npos ? std::string_view() : codecs.substr(comma + 1);
    while (!one.empty() && std::isspace(static_cast<unsigned char>(one.front()))) one.remove_prefix(1);
    std::string lower(one.substr(0, one.find('.')));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!lower.empty() && std::isspace(static_cast<unsigned char>(lower.back()))) lower.pop_back();
    if (std::find(names.begin(), names.end(), lower) != names.end()) return true;
  }
  return false;
}

}  // namespace

bool CodecsHaveVideo(std::string_view codecs) { return AnyCodecIn(codecs, kVideo); }

bool CodecsHaveAudio(std::string_view codecs) { return AnyCodecIn(codecs, kAudio); }
