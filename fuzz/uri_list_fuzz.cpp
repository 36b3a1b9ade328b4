// Reads arbitrary drops as uri-lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "merge/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  for (const Path& path : LocalPathsFromUriList(list)) {
    // A returned path must be nonempty, hold no NUL and be no longer than the whole list it was
    // decoded from.
    if (path.empty() || path.find('\0') != Path::npos || path.size() > list.size()) __builtin_trap();
  }
  return 0;
}
