/*
 * Asks a program for its version by running it with --version under a short time limit and a small
 * output bound, and turns each way that run can end into an ExtractorProbe. A start that fails
 * because the file is busy is retried after a pause. Only an exit with status 0 whose output
 * CleanVersion turns into a non-empty version counts as started. Every other outcome gets a
 * reason, with the program's last error line appended when there is one.
 */
#include "extractor/extractor_probe.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "extractor/extractor_run.h"
#include "extractor/extractor_version.h"

namespace {

// A file just written may be "busy" for a moment: another thread's child,
// forked before it could close its copy of the writing descriptor on exec,
// still holds it. Starting it again shortly after works.
constexpr int kBusyTries = 50;
constexpr auto kBusyPause = std::chrono::milliseconds(20);

ExtractorProbe NotStarted(std::string why, const std::string& lastLine) {
  ExtractorProbe probe;
  // With a last line, the reason "ended with status 2" and the line "ERROR: x" become "ended with
  // status 2 (ERROR: x)".
  probe.why = lastLine.empty() ? std::move(why) : why + " (" + lastLine + ")";
  return probe;
}

}  // namespace

ExtractorProbe ProbeExtractor(const std::string& program) {
  RunLimits limits;
  limits.timeLimitMs = kProbeTimeLimitMs;
  // More than 4096 bytes on standard output kills the run, and it is reported as printing more
  // than a version.
  limits.maxOutputBytes = 4096;
  RunResult run = RunExtractor({program, "--version"}, limits);
  // Only a failed start with ETXTBSY is retried, for at most 50 runs in all. The 49 pauses of 20
  // ms add up to about one second of waiting.
  for (int tries = 1; run.status == RunStatus::kNotStarted && run.error == ETXTBSY && tries < kBusyTries; ++tries) {
    std::this_thread::sleep_for(kBusyPause);
    run = RunExtractor({program, "--version"}, limits);
  }
  switch (run.status) {
    case RunStatus::kNotStarted: {
      ExtractorProbe probe = NotStarted(std::string("cannot be started: ") + std::strerror(run.error), "");
      // absent lets a caller tell a missing program (ENOENT, also from the PATH search) from one
      // that exists but cannot run.
      probe.absent = run.error == ENOENT;
      return probe;
    }
    case RunStatus::kTimedOut:
      // With the 30000 ms limit, this reads "within 30 seconds".
      return NotStarted("printed no version within " + std::to_string(kProbeTimeLimitMs / 1000) + " seconds",
                        run.lastErrorLine);
    case RunStatus::kOutputTooLarge:
      return NotStarted("printed more than a version", run.lastErrorLine);
    case RunStatus::kSignalled:
      return NotStarted("ended by signal " + std::to_string(run.signal), run.lastErrorLine);
    case RunStatus::kWorkerFailed:
      return NotStarted("its worker failed", run.lastErrorLine);
    case RunStatus::kExited:
      break;
  }
  if (run.exitCode != 0) return NotStarted("ended with status " + std::to_string(run.exitCode), run.lastErrorLine);
  const std::string version = CleanVersion(run.output);
  if (version.empty()) return NotStarted("printed no version", run.lastErrorLine);
  ExtractorProbe probe;
  probe.started = true;
  probe.version = version;
  return probe;
}
