/*
 * Keeps one track's units on the disk. Each unit's bytes go at a place in the part file that
 * UnitPlaces derives from the lengths of the units before it, and bytes that arrive before their
 * place is known wait in memory. Open reuses an earlier note when all of its units fit the file.
 * Put stores bytes, and Complete fixes a unit's length, flushes the units this places and fills
 * copies of an init section. Note and Count report on the units for the next note and for
 * progress.
 */
#include "queue/stream_track.h"

#include <algorithm>
#include <cerrno>

namespace {

std::vector<std::int64_t> KnownLengths(const std::vector<StreamUnit>& units) {
  std::vector<std::int64_t> lengths;
  for (const StreamUnit& unit : units) lengths.push_back(unit.KnownLength());
  return lengths;
}

}  // namespace

TrackFile::TrackFile(std::vector<StreamUnit> units, Path partPath)
    : units_(std::move(units)),
      states_(units_.size()),
      places_(KnownLengths(units_)),
      partPath_(std::move(partPath)),
      initBytes_(units_.size()) {}

int TrackFile::Open(QueueDisk& disk, int file, const std::vector<NotedUnit>& noted) {
  const std::int64_t partSize = disk.Size(partPath_);
  // The note is used only when the part file has bytes and this track has noted units; any unit
  // that fails a check below drops all of them.
  bool taken = partSize > 0 && !noted.empty();
  if (taken) {
    // A copy of an init section is made from the section's bytes in memory:
    // where a copy is missing, its section is fetched again.
    std::vector<bool> arrived(units_.size(), false);
    for (const NotedUnit& unit : noted) {
      // A unit index beyond this track's units rejects the whole note.
      if (unit.unit >= units_.size()) taken = false;
      if (taken) arrived[unit.unit] = true;
    }
    for (std::size_t i = 0; i < units_.size() && taken; ++i) {
      const int source = units_[i].copyOf;
      if (source >= 0 && !arrived[i]) arrived[static_cast<std::size_t>(source)] = false;
    }
    for (const NotedUnit& unit : noted) {
      if (!taken || !arrived[unit.unit]) continue;
      const std::int64_t known = units_[unit.unit].KnownLength();
      // Compared without adding: a forged note may hold any offsets.
      if ((known >= 0 && known != unit.length) || unit.length > partSize - unit.offset) taken = false;
      if (taken) places_.SetLength(unit.unit, unit.length);
    }
    for (const NotedUnit& unit : noted) {
      // Places follow from the lengths set above, so a noted offset that differs from the derived
      // one refuses the note.
      if (taken && arrived[unit.unit] && places_.Offset(unit.unit) != unit.offset) taken = false;
    }
    if (taken) {
      for (const NotedUnit& unit : noted) {
        if (!arrived[unit.unit]) continue;
        UnitState& state = states_[unit.unit];
        if (state.done) continue;  // noted twice
        state.done = true;
        state.fetched = state.size = state.written = unit.length;
        stored_ += unit.length;
        ++done_;
      }
    } else {
      // SetLength above may have moved the places, so they are rebuilt from the known lengths
      // alone.
      places_ = UnitPlaces(KnownLengths(units_));
    }
  }
  if (!taken && partSize > 0) {
    // Bytes that the note does not vouch for are dropped, so writing starts from an empty file.
    const int emptied = disk.Resize(file, 0);
    if (emptied < 0) {
      disk.Close(file);
      return emptied;
    }
  }
  file_ = file;
  return 0;
}

void TrackFile::Close(QueueDisk& disk) {
  if (file_ >= 0) disk.Close(file_);
  file_ = -1;
}

int TrackFile::Write(QueueDisk& disk, std::size_t unit, std::string_view bytes) {
  UnitState& state = states_[unit];
  const std::int64_t wrote = disk.WriteAt(file_, bytes.data(), bytes.size(), places_.Offset(unit) + state.written);
  if (wrote < 0) return static_cast<int>(wrote);
  state.written += static_cast<std::int64_t>(bytes.size());
  return 0;
}

int TrackFile::Put(QueueDisk& disk, std::size_t unit, std::string_view bytes) {
  UnitState& state = states_[unit];
  // size and stored_ count the bytes whether they are written now or held.
  state.size += static_cast<std::int64_t>(bytes.size());
  stored_ += static_cast<std::int64_t>(bytes.size());
  // An init section's bytes are also kept whole in memory, to fill its copies once it completes.
  if (units_[unit].init) initBytes_[unit].append(bytes);
  if (Placed(unit)) return Write(disk, unit, bytes);
  state.held.append(bytes);
  held_ += static_cast<std::int64_t>(bytes.size());
  return 0;
}

int TrackFile::WritePlaced(QueueDisk& disk, std::pair<std::size_t, std::size_t> placed) {
  for (std::size_t unit = placed.first; unit < placed.second; ++unit) {
    UnitState& state = states_[unit];
    if (state.held.empty()) continue;
    const std::string held = std::move(state.held);
    state.held.clear();
    held_ -= static_cast<std::int64_t>(held.size());
    const int wrote = Write(disk, unit, held);
    if (wrote < 0) return wrote;
  }
  return 0;
}

int TrackFile::Complete(QueueDisk& disk, std::size_t unit) {
  UnitState& state = states_[unit];
  // Completing a unit twice does nothing, so done_ counts each unit once.
  if (state.done) return 0;
  state.done = true;
  ++done_;
  // SetLength returns the range of units whose places just became known, and their held bytes are
  // written now.
  int result = WritePlaced(disk, places_.SetLength(unit, state.size));
  if (result < 0 || !units_[unit].init) return result;
  // Only units after the section are scanned for copies; each copy is reset, given the section's
  // bytes and completed in turn.
  for (std::size_t copy = unit + 1; copy < units_.size() && result == 0; ++copy) {
    if (units_[copy].copyOf != static_cast<int>(unit) || states_[copy].done) continue;
    Restart(copy);
    result = Put(disk, copy, initBytes_[unit]);
    if (result == 0) result = Complete(disk, copy);
  }
  return result;
}

void TrackFile::Restart(std::size_t unit) {
  UnitState& state = states_[unit];
  held_ -= static_cast<std::int64_t>(state.held.size());
  state.held.clear();
  stored_ -= state.size;
  state.size = 0;
  state.written = 0;
  state.fetched = 0;
  initBytes_[unit].clear();
}

std::size_t TrackFile::FirstMissing() const {
  while (firstMissing_ < states_.size() && states_[firstMissing_].done) ++firstMissing_;
  return firstMissing_;
}

void TrackFile::Note(std::size_t track, std::vector<NotedUnit>& noted) const {
  for (std::size_t unit = 0; unit < units_.size(); ++unit) {
    const UnitState& state = states_[unit];
    // A unit is noted only when all its bytes are in the file: it is done, nothing is held and its
    // place is known.
    if (state.done && state.held.empty() && Placed(unit)) {
      noted.push_back(NotedUnit{track, unit, places_.Offset(unit), state.size});
    }
  }
}

std::vector<std::pair<std::int64_t, std::int64_t>> TrackFile::Stretches() const {
  return StretchesOf(units_, places_.lengths());
}


std::int64_t StreamCount::Size() const {
  if (unknownUnits == 0) return doneBytes + knownBytes;
  if (piecesDone == 0) return -1;
  // Example: 3 units done with 300 bytes, 50 known bytes and 2 unknown units give 300 + 50 + 100 *
  // 2 = 550.
  return doneBytes + knownBytes + doneBytes / piecesDone * unknownUnits;
}

void TrackFile::Count(StreamCount& count) const {
  for (std::size_t unit = 0; unit < units_.size(); ++unit) {
    // Copies of an init section are skipped, since they are filled from memory and never fetched.
    if (units_[unit].copyOf >= 0) continue;
    const UnitState& state = states_[unit];
    ++count.piecesTotal;
    if (state.done) {
      ++count.piecesDone;
      count.doneBytes += state.fetched;
    } else if (units_[unit].range) {
      count.knownBytes += static_cast<std::int64_t>(units_[unit].range->length);
    } else {
      ++count.unknownUnits;
    }
  }
}
