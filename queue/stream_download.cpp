/*
 * Runs one stream download through its phases: a planning worker, libcurl fetches of each track's
 * units into part files, a muxing worker, and then the final naming. Advance is called repeatedly
 * and moves the phase on when a worker is ready or every unit is complete; StartTransfers, Receive
 * and Ended serve the transfer side. A failure met inside a callback is parked in failed_ and
 * acted on at the next Advance or Ended, where Fail stops transfers and writes a note of the kept
 * parts. Key fetches share fetches_ with unit fetches and are told apart by a non-empty key.
 */
#include "queue/stream_download.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "join/mux_tracks.h"
#include "queue/answer_head.h"
#include "queue/retry_policy.h"
#include "queue/stream_claim.h"
#include "text/code_page.h"

namespace {

// Units are started at most this far past the first one still missing.
constexpr std::size_t kUnitsAhead = 64;
// How much shorter than its playlist, besides a segment, a muxed video may
// be: times rounded in the playlist and the container.
constexpr double kSecondsSlack = 0.1;

// "FIRST-LAST" of a byte range, as a Range request names it.
std::string RangeText(const ByteRange& range) {
  // The last byte is inclusive: offset 100 with length 50 gives "100-149".
  return std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1);
}

// `target` without the extension of its name.
Path Stem(const Path& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t dot = target.rfind('.');
  // A name with no dot, or whose dot comes right after the last slash, has no extension:
  // "/d/.hidden" and "/d/v" stay whole, while "/d/v.mp4" gives "/d/v".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash + 2)) return target;
  return target.substr(0, dot);
}

// The note kept with a finished video: the plan it was made of.
std::string FinishedNote(const std::vector<std::string>& fingerprints) {
  // KeepFinished compares this text exactly, so it must be rebuilt the same way every time:
  // "stream FP1 FP2\n".
  std::string note = "stream";
  for (const std::string& fingerprint : fingerprints) note += " " + fingerprint;
  return note + "\n";
}

// Bytes waiting in memory for their place, over all tracks.
std::int64_t HeldOf(const std::vector<std::unique_ptr<TrackFile>>& tracks) {
  std::int64_t held = 0;
  for (const auto& track : tracks) held += track->Held();
  return held;
}

}  // namespace

StreamDownload::StreamDownload(QueueItem& item, std::size_t index, const QueueOptions& options, QueueDisk& disk,
                               TransferPacing* pacing)
    : item_(item), index_(index), options_(options), pacing_(pacing), disk_(disk) {}

StreamDownload::~StreamDownload() {
  // The workers are stopped before the track files are closed.
  EndThreads();
  for (auto& track : tracks_) track->Close(disk_);
}

Path StreamDownload::PartPath(std::size_t track) const { return StreamPartPathOf(item_.request.target, track); }

Path StreamDownload::NotePath() const { return StreamNotePathOf(item_.request.target); }

void StreamDownload::Begin() {
  item_.state = ItemState::kRunning;
  phase_ = Phase::kPlanning;
  planning_.Start(item_.request, options_);
}

// Turns the plan into tracks: it sums each track's media seconds for the later length check,
// splits tracks into units and fingerprints them, and then either keeps an earlier finished video
// or claims files. Noted units are reused only when the note's fingerprints equal the new ones, so
// a changed plan starts its units over in the same files.
void StreamDownload::TakePlan(const std::function<bool(const Path&)>& takenByOther) {
  TransferFailure failure;
  const std::vector<StreamTrack> planned = planning_.Take(failure);
  if (failure.cause != FailureCause::kNone) {
    item_.state = ItemState::kFailed;
    item_.failure = std::move(failure);
    phase_ = Phase::kEnded;
    return;
  }
  for (const StreamTrack& track : planned) {
    soundIfMissing_.push_back(track.soundIfMissing);
    double seconds = 0;
    for (const StreamPiece& piece : track.pieces) {
      if (piece.kind != PieceKind::kMedia) continue;
      seconds += piece.seconds;
      longestPiece_ = std::max(longestPiece_, piece.seconds);
    }
    // The longest track sets the planned length: with tracks of 60 s and 59.9 s, plannedSeconds_
    // is 60.
    plannedSeconds_ = std::max(plannedSeconds_, seconds);
  }
  std::vector<std::vector<StreamUnit>> units;
  std::size_t unitCount = 0;
  for (const StreamTrack& track : planned) {
    units.push_back(UnitsOfTrack(track));
    fingerprints_.push_back(UnitsFingerprint(units.back()));
    unitCount += units.back().size();
  }
  // Runs once the fingerprints exist but before any file is claimed, so keeping a video touches no
  // part files.
  if (KeepFinished()) return;
  StreamClaim claim = ClaimStreamFiles(item_.request.target, units.size(), StreamRecordLimit(fingerprints_, unitCount),
                                       disk_, takenByOther);
  if (claim.files.empty()) {
    item_.state = ItemState::kFailed;
    item_.failure = WriteFailure(claim.error);
    phase_ = Phase::kEnded;
    return;
  }
  // The claim may have moved to "STEM (2).EXT"; every later path follows the claimed name.
  item_.request.target = claim.target;
  item_.partPath = PartPath(0);
  item_.finalPath = claim.target;
  made_ = claim.made;
  resumed_ = claim.record.has_value();
  const bool same = claim.record && claim.record->fingerprints == fingerprints_;
  for (std::size_t t = 0; t < units.size(); ++t) {
    tracks_.push_back(std::make_unique<TrackFile>(std::move(units[t]), PartPath(t)));
  }
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    std::vector<NotedUnit> noted;
    if (same) {
      for (const NotedUnit& unit : claim.record->units) {
        if (unit.track == t) noted.push_back(unit);
      }
    }
    const int opened = tracks_[t]->Open(disk_, claim.files[t], noted);
    if (opened < 0) {
      // The descriptors of the later tracks were never handed to a TrackFile, so they are closed
      // here.
      for (std::size_t later = t + 1; later < tracks_.size(); ++later) disk_.Close(claim.files[later]);
      Fail(nullptr, WriteFailure(-opened));
      return;
    }
    // Bytes already fetched in resumed units count toward fetchedBefore_.
    for (std::size_t u = 0; u < tracks_[t]->units().size(); ++u) fetchedBefore_ += tracks_[t]->state(u).fetched;
  }
  phase_ = Phase::kFetching;
}

bool StreamDownload::KeepFinished() {
  const Path& finished = item_.request.finished;
  // Only an exact note match keeps the file; an empty finished path never matches.
  if (finished.empty() || disk_.ReadNote(finished) != FinishedNote(fingerprints_)) return false;
  item_.finalPath = finished;
  item_.kept = true;
  item_.state = ItemState::kDone;
  phase_ = Phase::kEnded;
  return true;
}

void StreamDownload::Advance(CURLM* multi, const std::function<bool(const Path&)>& takenByOther) {
  if (phase_ == Phase::kPlanning && planning_.Ready()) TakePlan(takenByOther);
  if (phase_ == Phase::kFetching) {
    if (failed_) {
      Fail(multi, *failed_);
      return;
    }
    Resume(multi);
    const bool complete = std::all_of(tracks_.begin(), tracks_.end(), [](const auto& track) { return track->Complete(); });
    // Muxing starts only when every track is complete and no fetch, whether of a unit or a key, is
    // still running.
    if (complete && fetches_.empty()) StartMuxing();
  }
  if (phase_ == Phase::kMuxing && muxing_.Ready()) TakeMux(takenByOther);
}

// Starts up to `budget` transfers in rounds, stopping after a round that starts none. Each round
// sorts tracks by their share of done units and walks each track's window of kUnitsAhead units
// from its first missing one. Example: a track with 10 of 100 units done (0.1) goes before one
// with 20 of 100 (0.2).
int StreamDownload::StartTransfers(CURLM* multi, int budget, QueueClock::time_point now) {
  if (phase_ != Phase::kFetching || failed_) return 0;
  int started = 0;
  std::vector<std::size_t> order(tracks_.size());
  for (std::size_t t = 0; t < order.size(); ++t) order[t] = t;
  while (started < budget) {
    // The track furthest behind goes first, so that the tracks keep in step.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      const auto share = [this](std::size_t t) {
        return static_cast<double>(tracks_[t]->Done()) / static_cast<double>(std::max<std::size_t>(1, tracks_[t]->units().size()));
      };
      return share(a) < share(b);
    });
    const int before = started;
    for (std::size_t t : order) {
      TrackFile& track = *tracks_[t];
      const std::size_t first = track.FirstMissing();
      const std::size_t last = std::min(track.units().size(), first + kUnitsAhead);
      for (std::size_t u = first; u < last && started < budget; ++u) {
        const UnitState& state = track.state(u);
        // Skipped: units already done, already running, copies of another unit, or still waiting
        // out a retry delay.
        if (state.done || state.active || track.units()[u].copyOf >= 0 || state.due > now) continue;
        // Once held bytes reach kStreamHeldBytes, a unit that is not Placed is not started, and
        // the rest of this track's window waits.
        if (!track.Placed(u) && HeldOf(tracks_) >= kStreamHeldBytes) break;
        // A true result (a unit started, a key fetch started for it, or a failure recorded) ends
        // this track's walk for the round.
        if (StartUnit(multi, t, u, now, started)) break;
      }
    }
    if (started == before) break;
  }
  return started;
}

bool StreamDownload::StartUnit(CURLM* multi, std::size_t track, std::size_t unit, QueueClock::time_point now,
                               int& started) {
  const StreamUnit& planned = tracks_[track]->units()[unit];
  if (planned.range && !RangeFits(*planned.range)) {
    failed_ = TransferFailure{FailureCause::kNotAStream, 0, "a byte range out of bounds"};
    return true;
  }
  std::unique_ptr<Aes128Decryptor> decryptor;
  if (planned.key.method == KeyMethod::kAes128) {
    // Keys are shared by address. The first unit that needs a key starts its fetch, which counts
    // as a started transfer; other units return false until the bytes arrive or the key is due
    // again.
    Key& key = keys_[planned.key.address.str()];
    if (!key.bytes) {
      if (key.fetching || key.due > now) return false;
      StartKey(multi, planned.key.address);
      ++started;
      return true;
    }
    decryptor = std::make_unique<Aes128Decryptor>(*key.bytes, planned.key.iv);
  }
  // A unit is fetched with the item's headers but with no target path.
  const DownloadItem request{planned.address, item_.request.headers, Path(), false, {}, {}};
  const std::string range = planned.range ? RangeText(*planned.range) : std::string();
  QueueTransfer* transfer =
      StartTransfer(multi, *this, index_, 0, request, range.empty() ? nullptr : range.c_str(), std::string(), options_, pacing_);
  Fetch fetch;
  fetch.track = track;
  fetch.unit = unit;
  fetch.decryptor = std::move(decryptor);
  // cut.take counts the range bytes still wanted, so an answer running past the range is cut off.
  if (planned.range) fetch.cut.take = static_cast<std::int64_t>(planned.range->length);
  fetches_[transfer] = std::move(fetch);
  // Restart clears the unit's earlier try before the new one begins.
  tracks_[track]->Restart(unit);
  tracks_[track]->state(unit).active = true;
  ++started;
  return true;
}

bool StreamDownload::CheckAnswer(Fetch& fetch, QueueTransfer& transfer) {
  const StreamUnit& unit = tracks_[fetch.track]->units()[fetch.unit];
  // A unit without a range fetches the whole resource and needs no check.
  if (!unit.range) return true;
  const AnswerCheck check =
      CheckAnswerHead(AnswerStatus(transfer), transfer.head, static_cast<std::int64_t>(unit.range->offset));
  if (check.fit == AnswerFit::kWrongRange) {
    transfer.wrongRange = true;
    return false;
  }
  // A server that ignores Range sends the whole resource: the range is cut out of it.
  if (check.fit == AnswerFit::kWhole) fetch.cut.skip = unit.range->offset;
  return true;
}

std::size_t StreamDownload::Receive(QueueTransfer& transfer, const char* data, std::size_t size) {
  const auto found = fetches_.find(&transfer);
  // Returning less than `size` makes libcurl end the transfer with a write error.
  if (found == fetches_.end()) return 0;
  Fetch& fetch = found->second;
  if (!fetch.key.empty()) return ReceiveKey(fetch, data, size);
  TrackFile& track = *tracks_[fetch.track];
  if (!fetch.checked) {
    fetch.checked = true;
    // The answer is checked once, on its first data. A wrong range is flagged on the transfer and
    // ends it.
    if (!CheckAnswer(fetch, transfer)) return 0;
  }
  // Nothing more is wanted; reachedEnd lets UnitEnded treat the write error that follows as a
  // clean end.
  if (fetch.cut.take == 0) {
    transfer.reachedEnd = true;
    return 0;
  }
  if (!track.Placed(fetch.unit) && HeldOf(tracks_) >= kStreamHeldBytes) {
    fetch.paused = true;
    // Pausing leaves the bytes with libcurl; Resume lets the transfer go on once held bytes drop.
    return CURL_WRITEFUNC_PAUSE;
  }
  const CutBytes cut = CutAnswer(fetch.cut, std::string_view(data, size));
  const std::string_view bytes = cut.unit;
  // fetched counts the unit's bytes as they arrive, before any decryption.
  track.state(fetch.unit).fetched += static_cast<std::int64_t>(bytes.size());
  int put = 0;
  if (fetch.decryptor != nullptr) {
    std::string plain;
    if (!fetch.decryptor->Update(bytes, plain)) {
      fetch.failure = TransferFailure{FailureCause::kCannotDecrypt, 0, {}};
      return 0;
    }
    put = track.Put(disk_, fetch.unit, plain);
  } else {
    put = track.Put(disk_, fetch.unit, bytes);
  }
  if (put < 0) {
    fetch.failure = WriteFailure(-put);
    return 0;
  }
  // The range was filled inside this block and more bytes followed, so the transfer stops here.
  if (fetch.cut.take == 0 && cut.used < size) {
    transfer.reachedEnd = true;
    return 0;
  }
  // The whole block is reported as taken even when the cut skipped part of it; less would end the
  // transfer.
  return size;
}

void StreamDownload::Ended(CURLM* multi, QueueTransfer* transfer, CURLcode result) {
  const auto found = fetches_.find(transfer);
  if (found != fetches_.end()) {
    // The fetch is moved out and erased first, so a later StopTransfers in Fail no longer finds
    // it.
    Fetch fetch = std::move(found->second);
    fetches_.erase(found);
    if (fetch.key.empty()) {
      UnitEnded(fetch, *transfer, result);
    } else {
      KeyEnded(fetch, result, *transfer);
    }
  }
  // The transfer is ended whether or not this download knew it.
  EndTransfer(multi, transfer);
  if (failed_) Fail(multi, *failed_);
}

void StreamDownload::UnitEnded(Fetch& fetch, QueueTransfer& transfer, CURLcode result) {
  TrackFile& track = *tracks_[fetch.track];
  UnitState& state = track.state(fetch.unit);
  state.active = false;
  if (phase_ != Phase::kFetching) return;
  const FailureCause cause = fetch.failure.cause;
  // Disk and decryption failures are not retried; they fail the whole download.
  if (cause == FailureCause::kDiskFull || cause == FailureCause::kCannotWrite || cause == FailureCause::kCannotDecrypt) {
    failed_ = fetch.failure;
    return;
  }
  // A write error counts as a clean end only when Receive stopped the transfer on purpose.
  const bool ended = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.reachedEnd);
  TransferFailure failure = ended ? TransferFailure{} : FailureOf(transfer, result);
  // A clean end with bytes still wanted means the server closed early: 100 of 150 range bytes
  // leaves take at 50, and the unit is retried as kClosedEarly.
  if (ended && fetch.cut.take > 0) failure = TransferFailure{FailureCause::kClosedEarly, 0, {}};
  if (failure.cause == FailureCause::kNone && fetch.decryptor != nullptr) {
    std::string plain;
    // Finish flushes the decryptor's last block; a failure there fails the whole download.
    if (!fetch.decryptor->Finish(plain)) {
      failed_ = TransferFailure{FailureCause::kCannotDecrypt, 0, {}};
      return;
    }
    const int put = track.Put(disk_, fetch.unit, plain);
    if (put < 0) failure = WriteFailure(-put);
  }
  if (failure.cause == FailureCause::kNone) {
    state.tries = 0;
    fetchedBefore_ += state.fetched;
    const int completed = track.Complete(disk_, fetch.unit);
    if (completed < 0) failed_ = WriteFailure(-completed);
    return;
  }
  track.Restart(fetch.unit);
  ++state.tries;
  // A failure that may pass schedules the unit again after RetryDelayMs. With options_.tries at 3,
  // the first two failures in a row retry and the third fails the download; state.tries goes back
  // to 0 only on success.
  if (MayPass(failure) && state.tries < options_.tries) {
    ++item_.retries;
    state.due = QueueClock::now() + std::chrono::milliseconds(RetryDelayMs(state.tries, options_.firstRetryDelayMs,
                                                                           options_.longestRetryDelayMs));
    return;
  }
  failed_ = failure;
}

void StreamDownload::Resume(CURLM* multi) {
  (void)multi;
  for (auto& [transfer, fetch] : fetches_) {
    if (!fetch.paused) continue;
    // Uses the same held-bytes test as Receive, so a transfer that would be paused again is left
    // paused.
    if (!tracks_[fetch.track]->Placed(fetch.unit) && HeldOf(tracks_) >= kStreamHeldBytes) continue;
    fetch.paused = false;
    curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
  }
}

void StreamDownload::StopTransfers(CURLM* multi) {
  for (auto& [transfer, fetch] : fetches_) {
    if (fetch.key.empty()) {
      tracks_[fetch.track]->state(fetch.unit).active = false;
      // Stopped units become inactive and are restarted, so a later StartTransfers can fetch them
      // again.
      tracks_[fetch.track]->Restart(fetch.unit);
    } else {
      keys_[fetch.key].fetching = false;
    }
    EndTransfer(multi, transfer);
  }
  fetches_.clear();
}

void StreamDownload::KeepParts() {
  std::vector<NotedUnit> noted;
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    tracks_[t]->Close(disk_);
    tracks_[t]->Note(t, noted);
  }
  // With no unit noted and no earlier note taken up, only part files this claim made are removed.
  if (noted.empty() && !resumed_) {
    // Nothing to keep: no empty file of this download's is left behind.
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
      if (made_[t]) disk_.Remove(PartPath(t));
    }
    // The note is removed only when tracks exist, that is, only after files were claimed.
    if (!tracks_.empty()) disk_.Remove(NotePath());
    return;
  }
  StreamRecord record;
  for (const auto& track : tracks_) record.fingerprints.push_back(UnitsFingerprint(track->units()));
  record.units = std::move(noted);
  // The note holds the current fingerprints and the noted units, so a later claim of the same plan
  // can take them up.
  disk_.WriteSmall(NotePath(), StreamRecordText(record));
}

void StreamDownload::Fail(CURLM* multi, TransferFailure failure) {
  if (multi != nullptr) StopTransfers(multi);
  // failed_ is cleared so that it does not trigger Fail again.
  failed_.reset();
  KeepParts();
  item_.state = ItemState::kFailed;
  item_.failure = std::move(failure);
  phase_ = Phase::kEnded;
}

void StreamDownload::Stop(CURLM* multi, ItemState state) {
  StopTransfers(multi);
  EndThreads();
  // Parts are kept only in the phases that hold claimed files. A half-made muxed file is removed,
  // while the parts and their note stay on disk.
  if (phase_ == Phase::kFetching || phase_ == Phase::kMuxing) KeepParts();
  if (phase_ == Phase::kMuxing) disk_.Remove(StreamMuxedPathOf(item_.request.target));
  // A finished or failed item keeps its state; only a running or waiting item takes the new one.
  if (item_.state == ItemState::kRunning || item_.state == ItemState::kWaiting) item_.state = state;
  phase_ = Phase::kEnded;
}

void StreamDownload::EndThreads() {
  planning_.Stop();
  muxing_.Stop();
}

void StreamDownload::StartMuxing() {
  KeepParts();  // every unit noted: a later queue goes straight to muxing
  std::vector<JoinTrack> tracks;
  for (const auto& track : tracks_) {
    JoinTrack pieces;
    // Each stretch of a track's part file becomes one piece, from its start to its end.
    for (const auto& [start, end] : track->Stretches()) pieces.push_back(JoinPiece{track->partPath(), start, end - start});
    tracks.push_back(std::move(pieces));
  }
  phase_ = Phase::kMuxing;
  const Path output = StreamMuxedPathOf(item_.request.target);
  muxing_.Start(std::move(tracks), output, soundIfMissing_);
}

void StreamDownload::TakeMux(const std::function<bool(const Path&)>& takenByOther) {
  std::string extension;
  const JoinResult result = muxing_.Take(extension);
  // The phase ends whatever the mux result is.
  phase_ = Phase::kEnded;
  if (result.status != JoinStatus::kJoined) {
    item_.state = ItemState::kFailed;
    // The muxer's message is converted from GBK to UTF-8 for the failure text.
    item_.failure = TransferFailure{FailureCause::kCannotMux, 0, GbkToUtf8(result.message)};
    return;
  }
  // A video shorter than its playlist by more than a segment lacks part of it.
  const double made = muxing_.Seconds();
  // Example: planned 60 s and longest segment 6 s. A 53.95 s video passes (53.95 + 6 + 0.1 =
  // 60.05), while a 53.8 s video fails as "53.8 s / 60.0 s".
  if (plannedSeconds_ > 0 && made + longestPiece_ + kSecondsSlack < plannedSeconds_) {
    disk_.Remove(result.file);
    item_.state = ItemState::kFailed;
    char lengths[64];
    std::snprintf(lengths, sizeof lengths, "%.1f s / %.1f s", made, plannedSeconds_);
    item_.failure = TransferFailure{FailureCause::kIncomplete, 0, lengths};
    return;
  }
  Path named;
  // Renames the muxed file to the target's stem plus the muxer's extension, at the first name that
  // is free.
  const int renamed = RenameToFreeName(disk_, result.file, Stem(item_.request.target) + extension, takenByOther, named);
  if (renamed < 0) {
    disk_.Remove(result.file);
    item_.state = ItemState::kFailed;
    item_.failure = NamingFailure(-renamed);
    return;
  }
  // Parts and note are removed only after the rename succeeded, and the finished note lets
  // KeepFinished keep this video next time.
  for (std::size_t t = 0; t < tracks_.size(); ++t) disk_.Remove(PartPath(t));
  disk_.Remove(NotePath());
  disk_.WriteNote(named, FinishedNote(fingerprints_));
  item_.finalPath = named;
  item_.state = ItemState::kDone;
}
