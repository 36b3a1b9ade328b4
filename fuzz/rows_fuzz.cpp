// Feeds arbitrary answer pages to the extraction of rows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/address_rows.h"
#include "text/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const PageRows rows = ExtractRows(page);
  if (static_cast<int>(rows.rows.size()) > rows.links.Count()) __builtin_trap();
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const AddressRow& row = rows.rows[i];
    if (row.id != std::to_string(i + 1) || row.title != rows.title) __builtin_trap();
    // The filter's search steps over double-byte characters, as every search does.
    if (FindText(row.address, "flvcd") != -1 || FindText(row.address, "taobao") != -1) __builtin_trap();
  }
  return 0;
}
