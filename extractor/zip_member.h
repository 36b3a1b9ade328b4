// Taking one file out of a zip archive held in memory, on libzip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ZipUnpack {
  bool ok = false;
  std::string why;  // English; empty when ok
};

// Writes the member `name` of the zip archive `archive` to the new file `to`
// (made with `mode`, never through a link, never replacing a file) and
// flushes it to disk. Refused: an archive libzip cannot read, no such
// member, one larger than `maxBytes`, one whose bytes do not check (CRC),
// and a file that cannot be written; nothing is left at `to` then.
ZipUnpack UnpackZipMember(std::string_view archive, const std::string& name, const std::string& to,
                          std::uint64_t maxBytes, unsigned mode = 0755);
