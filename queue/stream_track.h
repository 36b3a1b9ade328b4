// One track of a stream download on the disk: its units, where their bytes
// go in the track's part file (one after another, so that the part file
// plays while it grows), and the bytes that wait in memory until their place
// is known. No network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "queue/queue_disk.h"
#include "queue/range_plan.h"
#include "queue/stream_record.h"
#include "queue/stream_units.h"

// How the fetching of one unit stands.
struct UnitState {
  bool done = false;     // every byte arrived (written, or held until its place is known)
  bool active = false;   // a transfer is running for it
  int tries = 0;         // failed attempts in a row
  QueueClock::time_point due{};  // not before this (retry back-off)
  std::int64_t fetched = 0;  // bytes received for it (before decryption), this attempt or when done
  std::int64_t size = 0;     // bytes put so far (after decryption)
  std::int64_t written = 0;  // of those, written to the part file
  std::string held;          // put but not yet written: its place is not known yet
};

// What the units of a stream's tracks add up to, for its progress. Copies
// of an init section are not fetched and not counted.
struct StreamCount {
  int piecesDone = 0;
  int piecesTotal = 0;
  std::int64_t doneBytes = 0;    // fetched for the units done
  std::int64_t knownBytes = 0;   // the sizes of the ranges still missing
  std::int64_t unknownUnits = 0; // units still missing whose size is not known
  // The stream's size in bytes fetched: what arrived, the known ranges, and
  // for the rest the mean size of the units that arrived; -1 while nothing
  // arrived to take a mean from.
  std::int64_t Size() const;
};

class TrackFile {
 public:
  TrackFile(std::vector<StreamUnit> units, Path partPath);

  // Takes the part file `file` (open and locked for this download, see
  // ClaimStreamFiles), which it then owns. Units in `noted` (this track's,
  // from the note of an earlier queue) that fit the file count as arrived,
  // unless one does not fit: then the file starts empty. 0, or -errno when
  // it could not be emptied (the file is then closed).
  int Open(QueueDisk& disk, int file, const std::vector<NotedUnit>& noted);
  // Closes the part file (what was written stays).
  void Close(QueueDisk& disk);

  // Adds `bytes` of unit `unit`: written at its place when known, else held.
  // 0, or -errno of a failed write.
  int Put(QueueDisk& disk, std::size_t unit, std::string_view bytes);
  // Unit `unit` has all its bytes: its size becomes known, the held bytes of
  // the units placed by it are written, and its copies (a repeated init
  // section) complete too. 0, or -errno of a failed write.
  int Complete(QueueDisk& disk, std::size_t unit);
  // Forgets what an attempt at unit `unit` put: it starts over at its place.
  void Restart(std::size_t unit);

  const std::vector<StreamUnit>& units() const { return units_; }
  UnitState& state(std::size_t unit) { return states_[unit]; }
  const UnitState& state(std::size_t unit) const { return states_[unit]; }
  // True once the unit's place in the part file is known.
  bool Placed(std::size_t unit) const { return places_.Offset(unit) >= 0; }
  // Bytes held in memory, over all units.
  std::int64_t Held() const { return held_; }
  // Units done.
  std::size_t Done() const { return done_; }
  // True when every unit is done and written.
  bool Complete() const { return done_ == units_.size() && held_ == 0; }
  // The first unit that is not done (units().size() when all are).
  std::size_t FirstMissing() const;
  const Path& partPath() const { return partPath_; }
  // The units whose bytes are all in the part file, as noted for a later queue.
  void Note(std::size_t track, std::vector<NotedUnit>& noted) const;
  // Adds this track's units to `count`.
  void Count(StreamCount& count) const;
  // The stretches the muxer reads (StretchesOf); every unit must be done.
  std::vector<std::pair<std::int64_t, std::int64_t>> Stretches() const;
  // Bytes put so far (after decryption), written or held.
  std::int64_t Stored() const { return stored_; }

 private:
  int Write(QueueDisk& disk, std::size_t unit, std::string_view bytes);
  int WritePlaced(QueueDisk& disk, std::pair<std::size_t, std::size_t> placed);

  std::vector<StreamUnit> units_;
  std::vector<UnitState> states_;
  UnitPlaces places_;
  Path partPath_;
  int file_ = -1;
  std::int64_t held_ = 0;
  std::size_t done_ = 0;
  std::int64_t stored_ = 0;
  mutable std::size_t firstMissing_ = 0;
  std::vector<std::string> initBytes_;  // the bytes of each init section that has copies
};
