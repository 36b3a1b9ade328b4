// Converts arbitrary bytes between the program's code pages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/code_page.h"
#include "text/simplified_chinese.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Each character of the source gives at most two bytes of GBK, or a "?".
  if (Utf8ToAnsi(text).size() > 2 * size) __builtin_trap();
  if (Big5ToGbk(text).size() > 2 * size) __builtin_trap();
  // The mapping works character for character: never longer.
  if (ToSimplified(text).size() > size) __builtin_trap();
  Big5ToGbkSimplified(text);
  return 0;
}
