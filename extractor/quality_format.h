// The query's format value as the extractor's format selector: the quality
// words (streams/stream_quality.h) become selectors; any other value is
// handed on as it is.
#pragma once

#include <string>
#include <string_view>

// "" and "best": the best picture with the best sound, else the best single
// file ("bv*+ba/b"); "1080", "720", "480": the same at most that many lines
// high, else the smallest there is; "audio": the best sound, else the best
// single file; anything else: `format` itself.
std::string ExtractorFormat(std::string_view format);
