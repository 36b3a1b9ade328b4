/*
 * Cuts one run of an answer: it first uses up the pending skip, then takes at most the pending
 * take, and counts both into used.
 */
#include "queue/answer_cut.h"

#include <algorithm>

CutBytes CutAnswer(AnswerCut& cut, std::string_view bytes) {
  CutBytes out;
  // The minimum is taken in 64 bits, so a skip of 2^64 - 1 shrinks to the run's size before the
  // cast, and only that much is subtracted.
  const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(cut.skip, bytes.size()));
  cut.skip -= skipped;
  bytes.remove_prefix(skipped);
  std::size_t taken = bytes.size();
  if (cut.take >= 0) taken = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(cut.take), taken));
  // Only a positive take counts down; -1 (to the end) and 0 stay as they are.
  if (cut.take > 0) cut.take -= static_cast<std::int64_t>(taken);
  out.unit = bytes.substr(0, taken);
  out.used = skipped + taken;
  return out;
}
