// Which bytes of an answer belong to the unit it was asked for: a server
// that ignored Range sends the resource from its first byte, and the unit's
// range is cut out of that. Plain arithmetic, no network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct AnswerCut {
  std::uint64_t skip = 0;  // bytes of the answer still to pass over before the unit's first
  std::int64_t take = -1;  // bytes of the unit still to take; -1: up to the end of the answer
};

// What one run of an answer's bytes gave.
struct CutBytes {
  std::string_view unit;  // the unit's bytes: always a part of the run given
  std::size_t used = 0;   // bytes of the run passed over or taken; the rest lie past the unit
};

// Cuts the next run `bytes` of an answer by `cut`, moving `cut` on: never
// more than is skipped, never past the run, never more than `take`.
CutBytes CutAnswer(AnswerCut& cut, std::string_view bytes);
