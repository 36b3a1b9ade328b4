// The stream receiver's arithmetic on arbitrary numbers and answers: a
// unit's range cut out of the bytes an answer brings (CutAnswer) never
// reaches outside them, takes exactly the bytes from the skip on, and never
// more than the range; and a track of ranges, however large they claim to
// be, is cut into a bounded number of units that cover each range exactly.
// Layout: skip (8 bytes), take (8), two ranges' offsets and lengths (8
// each), one byte of run size, then the answer's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "queue/answer_cut.h"
#include "queue/stream_units.h"

namespace {

std::uint64_t Take64(const std::uint8_t*& data, std::size_t& size) {
  std::uint64_t value = 0;
  const std::size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

void CheckCut(std::uint64_t skip, std::int64_t take, std::string_view answer, std::size_t run) {
  AnswerCut cut{skip, take};
  std::string unit;
  std::size_t at = 0;
  while (at < answer.size()) {
    const std::string_view bytes = answer.substr(at, run);
    const CutBytes got = CutAnswer(cut, bytes);
    if (got.unit.data() < bytes.data() || got.unit.data() + got.unit.size() > bytes.data() + bytes.size()) {
      __builtin_trap();
    }
    if (got.used > bytes.size() || got.unit.size() > got.used) __builtin_trap();
    unit.append(got.unit);
    at += bytes.size();
  }
  // Exactly the answer's bytes from `skip` on, at most `take` of them.
  const std::size_t from = skip < answer.size() ? static_cast<std::size_t>(skip) : answer.size();
  std::string_view want = answer.substr(from);
  if (take >= 0 && static_cast<std::uint64_t>(take) < want.size()) want = want.substr(0, static_cast<std::size_t>(take));
  if (unit != want) __builtin_trap();
  if (take >= 0 && cut.take != take - static_cast<std::int64_t>(want.size())) __builtin_trap();
}

void CheckUnits(const ByteRange (&ranges)[2]) {
  StreamTrack track;
  for (const ByteRange& range : ranges) {
    StreamPiece piece;
    piece.address = "http://h/all.ts";
    if (RangeFits(range)) piece.range = range;
    track.pieces.push_back(piece);
  }
  // A smaller bound than a download's, so that fuzzing stays quick; each
  // unit counts at least 256 bytes.
  constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 20;
  const std::vector<StreamUnit> units = UnitsOfTrack(track, kLargestStreamUnit, kMostBytes);
  if (units.size() > kMostBytes / 256 + track.pieces.size()) __builtin_trap();
  std::size_t next = 0;
  for (const StreamPiece& piece : track.pieces) {
    if (!piece.range) {
      if (next >= units.size() || units[next].range) __builtin_trap();
      ++next;
      continue;
    }
    std::uint64_t at = piece.range->offset;
    while (at < piece.range->offset + piece.range->length) {
      if (next >= units.size() || !units[next].range || units[next].range->offset != at) __builtin_trap();
      if (!RangeFits(*units[next].range) || units[next].KnownLength() <= 0) __builtin_trap();
      at += units[next].range->length;
      ++next;
    }
    if (at != piece.range->offset + piece.range->length) __builtin_trap();
  }
  if (next != units.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t skip = Take64(data, size);
  const auto take = static_cast<std::int64_t>(Take64(data, size));
  ByteRange ranges[2];
  for (ByteRange& range : ranges) {
    range.offset = Take64(data, size);
    range.length = Take64(data, size);
  }
  std::size_t run = 1;
  if (size > 0) {
    run += data[0];
    ++data;
    --size;
  }
  CheckCut(skip, take < -1 ? -1 : take, std::string_view(reinterpret_cast<const char*>(data), size), run);
  CheckUnits(ranges);
  return 0;
}
