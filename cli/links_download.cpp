/*
 * Runs the download queue on a second thread while this one redraws one progress line every 250
 * ms, then reports each item's path or failure and, when asked, joins the finished parts through a
 * JoinTask. ProgressLine turns a QueueProgress snapshot into that line. SIGINT and SIGTERM cancel
 * the queue through StopSignals.
 */
#include "cli/links_download.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "cli/links_output.h"
#include "cli/stop_signals.h"
#include "exports/joined_video.h"
#include "exports/queue_items.h"
#include "join/join_message.h"
#include "join/join_task.h"
#include "queue/progress_text.h"
#include "text/code_page.h"

std::string ProgressLine(const QueueProgress& progress) {
  // Only kDone and kFailed are counted; items in any other state add only to the total after the
  // slash.
  const auto done = std::count_if(progress.items.begin(), progress.items.end(),
                                  [](const ItemProgress& item) { return item.state == ItemState::kDone; });
  const auto failed = std::count_if(progress.items.begin(), progress.items.end(),
                                    [](const ItemProgress& item) { return item.state == ItemState::kFailed; });
  std::string line = std::to_string(done) + "/" + std::to_string(progress.items.size()) + " files";
  if (failed > 0) line += ", " + std::to_string(failed) + " failed";
  // The segments part appears only when the summed piecesTotal is above zero; items with 12/300
  // and 8/8 give 20/308.
  int segments = 0;
  int segmentsDone = 0;
  bool muxing = false;
  for (const ItemProgress& item : progress.items) {
    segments += item.piecesTotal;
    segmentsDone += item.piecesDone;
    muxing = muxing || item.muxing;
  }
  if (segments > 0) line += "  " + std::to_string(segmentsDone) + "/" + std::to_string(segments) + " segments";
  if (muxing) line += ", muxing";
  line += "  " + SizeText(static_cast<double>(progress.total.bytes));
  // A negative total or secondsLeft means unknown, and that part is left out.
  if (progress.total.total >= 0) line += " of " + SizeText(static_cast<double>(progress.total.total));
  line += "  " + SpeedText(progress.total.bytesPerSecond);
  if (progress.total.secondsLeft >= 0) line += "  " + DurationText(progress.total.secondsLeft) + " left";
  if (progress.paused) line += "  paused";
  return line;
}

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// Writes `line` over the progress line shown before, `shown` its length.
void ShowProgress(std::FILE* progress, const std::string& line, std::size_t& shown) {
  // The %*s pads with spaces to cover what is left of a longer earlier line: after a 30-character
  // line, a 20-character one gets 10 spaces.
  std::fprintf(progress, "\r%s%*s", line.c_str(), static_cast<int>(shown > line.size() ? shown - line.size() : 0), "");
  std::fflush(progress);
  shown = line.size();
}

// Joins `parts` into one video named after `gbkTitle`; writes its path on
// `out`, or why it failed on `err`. True when joined.
bool JoinParts(const std::vector<Path>& parts, const Text& gbkTitle, std::FILE* out, std::FILE* err,
               std::FILE* progress) {
  const Path output = JoinedVideoPath(gbkTitle, parts.front());
  JoinTask task(parts, output);
  if (progress != nullptr) {
    std::size_t shown = 0;
    while (!task.Finished()) {
      ShowProgress(progress, "joining " + std::to_string(task.Permille() / 10) + "%", shown);
      std::this_thread::sleep_for(kProgressInterval);
    }
    ShowProgress(progress, "", shown);
    std::fputc('\r', progress);
  }
  const JoinResult result = task.Wait();
  if (result.status != JoinStatus::kJoined) {
    std::fprintf(err, "polvane-links: the parts were not joined: %s\n", GbkToUtf8(JoinFailureMessage(result)).c_str());
    return false;
  }
  std::fprintf(out, "%s\n", result.file.c_str());
  return true;
}

}  // namespace

int DownloadRows(const std::vector<AddressRow>& rows, std::string directory, bool join, std::FILE* out,
                 std::FILE* err, std::FILE* progress, const QueueOptions& options) {
  // The directory must not be empty, since back() is read; the slash is added so file names can be
  // appended to it.
  if (directory.back() != '/') directory += '/';
  // Only the last level is made; a directory that already exists is accepted through EEXIST.
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(err, "polvane-links: cannot make the directory %s: %s\n", directory.c_str(), std::strerror(errno));
    return 1;
  }
  DownloadQueue queue(DownloadItemsFor(rows, directory), options);
  // Ctrl-C or SIGTERM stop the queue as its Cancel does: what arrived stays,
  // noted, for the next run.
  StopSignals stops([&queue] { queue.Cancel(); });
  QueueProgress result;
  // Run blocks until the queue finishes, so it runs on its own thread while this one polls
  // Progress; result is read only after join.
  std::thread running([&] { result = queue.Run(); });
  if (progress != nullptr) {
    std::size_t shown = 0;
    // The loop ends once a snapshot reports finished; the last line is then printed from Run's own
    // result.
    for (QueueProgress now = queue.Progress(); !now.finished; now = queue.Progress()) {
      ShowProgress(progress, ProgressLine(now), shown);
      std::this_thread::sleep_for(kProgressInterval);
    }
  }
  running.join();
  if (progress != nullptr) std::fprintf(progress, "\r%s\n", ProgressLine(result).c_str());
  for (const ItemProgress& item : result.items) {
    if (item.state == ItemState::kDone) {
      std::fprintf(out, "%s\n", item.path.c_str());
    } else {
      // An item that ended with no recorded cause is described by its state name instead.
      std::fprintf(err, "polvane-links: %s: %s%s\n", item.path.c_str(),
                   item.failure.cause == FailureCause::kNone ? StateName(item.state) : FailureText(item.failure).c_str(),
                   item.resumable ? "" : "; what arrived could not be noted, so a next run starts it over");
    }
  }
  // received() holds the signal number that arrived, or 0 for none.
  if (stops.received() != 0) {
    std::fprintf(err, "polvane-links: stopped by %s; running the same command again fetches only what is missing\n",
                 stops.received() == SIGINT ? "Ctrl-C" : "SIGTERM");
  }
  std::fflush(out);
  if (!AllDone(result)) {
    if (join) std::fprintf(err, "polvane-links: the parts were not joined, since not every part arrived\n");
    return 1;
  }
  // An empty PartsToJoin with a NotJoinedReason is said on err but still returns 0, as with rows
  // that are different stream videos.
  const std::vector<Path> parts = PartsToJoin(result);
  if (join && parts.empty() && !NotJoinedReason(result).empty()) {
    std::fprintf(err, "polvane-links: the files were not joined: %s\n", NotJoinedReason(result).c_str());
  }
  // The joined video is named after the first row's title.
  if (join && !parts.empty() && !JoinParts(parts, rows.front().title, out, err, progress)) return 1;
  std::fflush(out);
  return 0;
}
