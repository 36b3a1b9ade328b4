// How a stream download cuts one track of a stream plan into fetches
// (units), and where each unit's bytes go in the track's part file. Plain
// records, no network and no disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "streams/stream_plan.h"

// Pieces of a known size larger than this are fetched in several units at
// once (unless encrypted: a piece is decrypted as one run).
inline constexpr std::uint64_t kLargestStreamUnit = std::uint64_t{4} << 20;

// One fetch of a track: a piece, or a stretch of a large one.
struct StreamUnit {
  std::string address;
  std::optional<ByteRange> range;  // of the resource; none: the whole resource
  PieceKey key;                    // how its bytes are encrypted
  bool init = false;               // an init section
  // A stretch that the muxer reads as a file of its own starts here: the
  // track's first unit, an init section, or a discontinuity. (An fMP4
  // discontinuity without a new init section gets the current one again.)
  bool startsStretch = false;
  // An earlier unit with the same bytes (an init section repeated): written
  // from that unit, never fetched again; -1 for none.
  int copyOf = -1;

  // Its size in the part file when known before fetching: a range that is
  // stored as it is. -1 otherwise.
  std::int64_t KnownLength() const;
};

// The units of a track are kept to about this many bytes in memory: large
// pieces are then cut into larger stretches.
inline constexpr std::uint64_t kMostStreamUnitBytes = std::uint64_t{32} << 20;

// The units of `track`, in the order their bytes follow one another in the
// track's part file: every piece, a piece of known size above `largestUnit`
// cut into stretches of at most that size; where that would take more than
// kMostStreamUnitBytes, into fewer, larger stretches (so that a range that
// claims 2^62 bytes gives a bounded number of units, not 2^40). `mostBytes`
// stands for kMostStreamUnitBytes where a test needs another bound.
std::vector<StreamUnit> UnitsOfTrack(const StreamTrack& track, std::uint64_t largestUnit = kLargestStreamUnit,
                                     std::uint64_t mostBytes = kMostStreamUnitBytes);

// Where the units go in the part file: each unit right after the one before,
// so a unit's place is known once the sizes of all units before it are.
class UnitPlaces {
 public:
  // `lengths[i]` is unit i's size when known (-1 before).
  explicit UnitPlaces(std::vector<std::int64_t> lengths);

  // Notes unit `unit`'s size. The units whose places became known by it, as
  // [first, last) (empty when none did).
  std::pair<std::size_t, std::size_t> SetLength(std::size_t unit, std::int64_t length);

  // Where the unit starts, or -1 while a unit before it has no known size.
  std::int64_t Offset(std::size_t unit) const { return unit < known_ ? offsets_[unit] : -1; }
  // Its size, or -1 while unknown.
  std::int64_t Length(std::size_t unit) const { return lengths_[unit]; }
  const std::vector<std::int64_t>& lengths() const { return lengths_; }

 private:
  void Extend();

  std::vector<std::int64_t> lengths_;
  std::vector<std::int64_t> offsets_;
  std::size_t known_ = 0;  // units whose places are known: the first `known_`
};

// The stretches the muxer reads, as [start, end) byte offsets in the part
// file of `units` with `lengths` all known: one from each unit that starts a
// stretch to the next one.
std::vector<std::pair<std::int64_t, std::int64_t>> StretchesOf(const std::vector<StreamUnit>& units,
                                                              const std::vector<std::int64_t>& lengths);

// A short fingerprint of the units (addresses, ranges, keys): two plans with
// the same fingerprint fetch the same bytes into the same places.
std::string UnitsFingerprint(const std::vector<StreamUnit>& units);
