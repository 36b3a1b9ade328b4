// What a codecs list ("avc1.64001f,mp4a.40.2") says about picture and sound.
#pragma once

#include <string_view>

// True when the comma-separated RFC 6381 list names a video codec (avc1,
// avc3, hvc1, hev1, av01, vp09, vp8, vp9, dvh1, dvhe, mp4v, theora).
bool CodecsHaveVideo(std::string_view codecs);

// True when it names an audio codec (mp4a, ac-3, ec-3, opus, flac, mp3,
// vorbis, alac, dtsc, dtse).
bool CodecsHaveAudio(std::string_view codecs);
