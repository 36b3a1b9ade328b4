// Reads arbitrary bytes as stored arrays: whatever is accepted writes back and
// reads again to the same values.
#include <cstddef>
#include <cstdint>

#include "text/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file{Bytes(data, data + size), 0};
  BytesArray values;
  if (!ReadValues(file, values)) return 0;
  MemoryFile again = OpenMemoryFile();
  if (!WriteValues(again, values)) __builtin_trap();
  again.position = 0;
  BytesArray reread;
  if (!ReadValues(again, reread) || reread != values) __builtin_trap();
  return 0;
}
