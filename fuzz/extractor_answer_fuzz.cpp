// Feeds arbitrary text to the reading of the extractor's JSON (a format's
// cookies included), of a cookies field alone, and of its verbose header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "extractor/extractor_json.h"
#include "extractor/format_cookies.h"
#include "extractor/js_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ExtractorAnswer answer = ReadExtractorJson(text);
  for (const MediaItem& item : answer.items) {
    for (const HeaderField& header : item.headers) {
      // A Cookie line is made only when some cookie may go to the row.
      if (header.name == "Cookie" && header.value.empty()) __builtin_trap();
    }
  }
  const std::vector<FormatCookie> cookies = ReadFormatCookies(text);
  for (const FormatCookie& cookie : cookies) {
    if (cookie.name.empty()) __builtin_trap();
  }
  CookieLineFor(cookies, {"https://www.example.com/v.mp4", "http://127.0.0.1/x"}, "www.example.com", 1800000000);
  ReadJsRuntimesLine(text);
  return 0;
}
