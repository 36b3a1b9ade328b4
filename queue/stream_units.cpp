/*
 * Turns a track's pieces into units, places units one after another in the part file, finds the
 * stretches the muxer reads, and fingerprints a list of units. UnitsOfTrack first picks a stretch
 * size with StretchSize, so that huge ranges give a bounded number of units. It then walks the
 * pieces once, pointing repeated init sections at the first copy and inserting a copy of the init
 * section in force at each discontinuity. UnitPlaces knows offsets for a prefix of the units and
 * lengthens that prefix as missing sizes arrive. StretchesOf and UnitsFingerprint depend only on
 * their arguments.
 */
#include "queue/stream_units.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

// What a unit takes in memory beside its address, with its state in a
// track file, roughly.
constexpr std::uint64_t kUnitBytes = 256;

// True when `piece` is cut into stretches of `size` (UnitsOfTrack).
bool Cut(const StreamPiece& piece, std::uint64_t size) {
  // Only an unencrypted range that fits and is strictly longer than `size` is cut. With size 4000,
  // a 5000-byte range is cut and a 4000-byte range is not.
  return piece.range && piece.key.method == KeyMethod::kNone && RangeFits(*piece.range) && piece.range->length > size;
}

// The size of the stretches large pieces of `track` are cut into: `largest`,
// or larger where that would make units of more than `mostBytes` (a range
// claimed to be huge is cut into a bounded number of stretches).
std::uint64_t StretchSize(const StreamTrack& track, std::uint64_t largest, std::uint64_t mostBytes) {
  // Starting at no less than 1 keeps the division below from dividing by zero. The loop stops
  // before doubling could overflow.
  std::uint64_t size = std::max<std::uint64_t>(1, largest);
  while (size <= (UINT64_MAX >> 1)) {
    std::uint64_t bytes = 0;
    bool anyCut = false;
    for (const StreamPiece& piece : track.pieces) {
      std::uint64_t units = 1;
      if (Cut(piece, size)) {
        // Rounds up: 5000 bytes in stretches of 4000 make 2 units.
        units = piece.range->length / size + (piece.range->length % size != 0 ? 1 : 0);
        anyCut = true;
      }
      bytes += units * (kUnitBytes + piece.address.size());
      // Once over the bound, the rest of the pieces cannot bring the sum back down, so this size
      // is rejected early.
      if (bytes > mostBytes) break;
    }
    // If no piece was cut, a larger size cannot reduce the number of units, so this size is kept
    // even when over the bound.
    if (bytes <= mostBytes || !anyCut) return size;
    size *= 2;
  }
  return size;
}

}  // namespace

std::int64_t StreamUnit::KnownLength() const {
  if (!range || key.method != KeyMethod::kNone || !RangeFits(*range)) return -1;
  return static_cast<std::int64_t>(range->length);
}

std::vector<StreamUnit> UnitsOfTrack(const StreamTrack& track, std::uint64_t largestUnit, std::uint64_t mostBytes) {
  largestUnit = StretchSize(track, largestUnit, mostBytes);
  std::vector<StreamUnit> units;
  int currentInit = -1;  // the unit of the init section in force
  // The init sections fetched, by address and range: the units that hold them.
  std::unordered_multimap<std::string, std::size_t> sections;
  for (const StreamPiece& piece : track.pieces) {
    StreamUnit unit;
    unit.address = piece.address;
    unit.range = piece.range;
    unit.key = piece.key;
    if (piece.kind == PieceKind::kInit) {
      unit.init = true;
      unit.startsStretch = true;
      // The text key only gathers candidates. The loop below still compares address, range and key
      // before treating a section as a repeat.
      std::string where = unit.address;
      if (unit.range) {
        where += '@';
        where += std::to_string(unit.range->offset);
        where += '+';
        where += std::to_string(unit.range->length);
      }
      const auto [first, last] = sections.equal_range(where);
      for (auto found = first; found != last; ++found) {
        const StreamUnit& earlier = units[found->second];
        if (earlier.address == unit.address && earlier.range == unit.range && earlier.key == unit.key) {
          unit.copyOf = static_cast<int>(found->second);
          break;
        }
      }
      // Only fetched sections are registered, so every copy points at the unit that is actually
      // fetched, never at another copy.
      if (unit.copyOf < 0) sections.emplace(std::move(where), units.size());
      // The init in force is always a fetched unit, even when this section is a copy.
      currentInit = unit.copyOf >= 0 ? unit.copyOf : static_cast<int>(units.size());
      units.push_back(std::move(unit));
      continue;
    }
    // A discontinuity right after an init section gets no extra copy, because that section already
    // starts a stretch.
    const bool afterInit = !units.empty() && units.back().init;
    if (units.empty() || (piece.discontinuity && !afterInit)) {
      if (currentInit >= 0) {
        // The new stretch needs the init section in force before its media.
        StreamUnit again = units[static_cast<std::size_t>(currentInit)];
        again.copyOf = currentInit;
        again.startsStretch = true;
        units.push_back(std::move(again));
      } else {
        unit.startsStretch = true;
      }
    }
    if (Cut(piece, largestUnit)) {
      const ByteRange whole = *piece.range;
      for (std::uint64_t at = 0; at < whole.length; at += largestUnit) {
        StreamUnit stretch = unit;
        stretch.range = ByteRange{whole.offset + at, std::min(largestUnit, whole.length - at)};
        // Only the first stretch of a cut piece can start a muxer stretch. For {700, 5000} cut at
        // 4000, the units are 700+4000 and 4700+1000.
        stretch.startsStretch = unit.startsStretch && at == 0;
        units.push_back(std::move(stretch));
      }
      continue;
    }
    units.push_back(std::move(unit));
  }
  return units;
}

UnitPlaces::UnitPlaces(std::vector<std::int64_t> lengths)
    : lengths_(std::move(lengths)), offsets_(lengths_.size(), -1) {
  if (!lengths_.empty()) {
    // The first unit always starts at 0, even before its own size is known.
    offsets_[0] = 0;
    known_ = 1;
  }
  Extend();
}

void UnitPlaces::Extend() {
  // Unit known_ can be placed only when the unit before it has a size. For {10, -1, -1, 5, -1}
  // this stops with units 0 and 1 placed at 0 and 10.
  while (known_ < lengths_.size() && lengths_[known_ - 1] >= 0) {
    offsets_[known_] = offsets_[known_ - 1] + lengths_[known_ - 1];
    ++known_;
  }
}

std::pair<std::size_t, std::size_t> UnitPlaces::SetLength(std::size_t unit, std::int64_t length) {
  // An index past the end changes nothing and reports an empty range.
  if (unit >= lengths_.size()) return {known_, known_};
  lengths_[unit] = length;
  // In the example above, SetLength(1, 20) moves known_ from 2 to 5 and returns {2, 5}.
  const std::size_t before = known_;
  Extend();
  return {before, known_};
}

std::vector<std::pair<std::int64_t, std::int64_t>> StretchesOf(const std::vector<StreamUnit>& units,
                                                              const std::vector<std::int64_t>& lengths) {
  std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
  std::int64_t at = 0;
  for (std::size_t i = 0; i < units.size() && i < lengths.size(); ++i) {
    // A new stretch opens at a unit that starts one, or at the first unit. It does not open while
    // the current stretch is still empty, so a zero-length start just moves the empty stretch's
    // start.
    if ((units[i].startsStretch || stretches.empty()) && (stretches.empty() || stretches.back().second > stretches.back().first)) {
      stretches.emplace_back(at, at);
    }
    // Negative (unknown) lengths count as 0.
    at += std::max<std::int64_t>(0, lengths[i]);
    stretches.back().second = at;
  }
  return stretches;
}

std::string UnitsFingerprint(const std::vector<StreamUnit>& units) {
  // FNV-1a over what decides the bytes and their places.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 1099511628211ull;
    }
  };
  for (const StreamUnit& unit : units) {
    mix(unit.address.data(), unit.address.size());
    // ~0 stands in for a missing range. copyOf -1 becomes all ones when cast.
    const std::uint64_t numbers[] = {unit.range ? unit.range->offset : ~0ull, unit.range ? unit.range->length : ~0ull,
                                     static_cast<std::uint64_t>(unit.key.method), static_cast<std::uint64_t>(unit.copyOf),
                                     unit.init ? 1ull : 0ull};
    mix(numbers, sizeof numbers);
    mix(unit.key.address.data(), unit.key.address.size());
    mix(unit.key.iv.data(), unit.key.iv.size());
  }
  char text[32];
  // Unit count, then the hash as 16 hex digits.
  std::snprintf(text, sizeof text, "%zu-%016llx", units.size(), static_cast<unsigned long long>(hash));
  return text;
}
