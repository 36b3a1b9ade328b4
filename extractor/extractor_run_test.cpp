/*
 * Tests RunExtractor and StopAllExtractors with small shell scripts written to the temporary
 * folder. They cover output, exit code and last error line, a missing program, the time and output
 * limits, a crash, a child that leaves a background process behind, and stopping. Where a script
 * starts more processes, their pids are written to a file so the test can check through /proc that
 * killing the group ended them.
 */
#include "extractor/extractor_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/test_folder.h"

namespace {

// A shell script in the test's temporary directory, made executable.
std::string Script(const std::string& name, const std::string& body) {
  // The test process's pid in the name keeps concurrent runs from overwriting each other's
  // scripts.
  const std::string path = testing::TempDir() + name + "-" + std::to_string(getpid()) + ".sh";
  // The temporary stream is flushed and closed at the end of this statement, before chmod and
  // before the script runs.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

// True when the process is gone or only waits to be reaped.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  // The state follows the last ')', since the command name may itself hold parentheses. 'Z' is a
  // zombie that only waits to be reaped.
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// True once the process has ended, waiting up to 5 s: a killed process takes
// a moment to go when the machine is busy.
bool EndsSoon(pid_t pid) {
  // 500 tries of 10 ms give the 5 s bound.
  for (int i = 0; i < 500 && !Ended(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Ended(pid);
}

TEST(RunExtractor, ReturnsOutputExitCodeAndTheLastErrorLine) {
  const std::string script =
      Script("plain", "echo '{\"a\": 1}'\necho \"$1|$2\"\necho first >&2\necho 'ERROR: last one' >&2\necho >&2\nexit 3\n");
  const RunResult result = RunExtractor({script, "--", "http://h/x y"});
  EXPECT_EQ(result.status, RunStatus::kExited);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.output, "{\"a\": 1}\n--|http://h/x y\n");
  EXPECT_EQ(result.lastErrorLine, "ERROR: last one");
}

TEST(RunExtractor, ReportsAMissingProgram) {
  const RunResult result = RunExtractor({testing::TempDir() + "no-such-extractor"});
  EXPECT_EQ(result.status, RunStatus::kNotStarted);
  EXPECT_EQ(result.error, ENOENT);
  // A name without '/' goes through the PATH search instead.
  const RunResult onPath = RunExtractor({"polvane-no-such-extractor-on-path"});
  EXPECT_EQ(onPath.status, RunStatus::kNotStarted);
}

TEST(RunExtractor, KillsTheWholeGroupAtTheTimeLimit) {
  const std::string pids = testing::TempDir() + "pids-" + std::to_string(getpid());
  // The pid file is written as .tmp and renamed, so it is never read half-written. One pid is the
  // background sleep; the other is the script's own, which exec turns into a second sleep.
  const std::string script = Script("slow", "sleep 300 &\necho $! > " + pids + ".tmp\necho $$ >> " + pids +
                                                ".tmp\nmv " + pids + ".tmp " + pids + "\necho started >&2\nexec sleep 300\n");
  // A 1500 ms limit against a sleep of 300 s.
  const RunResult result = RunExtractor({script}, RunLimits{1500, 1 << 20});
  EXPECT_EQ(result.status, RunStatus::kTimedOut);
  EXPECT_EQ(result.lastErrorLine, "started");
  std::istringstream list(Content(pids));
  int count = 0;
  for (pid_t pid; list >> pid; ++count) EXPECT_TRUE(EndsSoon(pid)) << pid;
  // Both recorded processes were counted and each ended.
  EXPECT_EQ(count, 2);
  std::remove(pids.c_str());
}

TEST(RunExtractor, StopsAtTheOutputLimit) {
  // An endless stream, so only the 1 MiB bound can end the run.
  const std::string script = Script("huge", "exec cat /dev/zero\n");
  const RunResult result = RunExtractor({script}, RunLimits{30000, 1 << 20});
  EXPECT_EQ(result.status, RunStatus::kOutputTooLarge);
  EXPECT_EQ(result.output.size(), std::size_t{1} << 20);
}

TEST(RunExtractor, ReportsACrash) {
  const std::string script = Script("crash", "echo dying >&2\nkill -SEGV $$\n");
  const RunResult result = RunExtractor({script});
  EXPECT_EQ(result.status, RunStatus::kSignalled);
  EXPECT_EQ(result.signal, SIGSEGV);
  EXPECT_EQ(result.lastErrorLine, "dying");
}

TEST(RunExtractor, DoesNotWaitForWhatTheChildLeftBehind) {
  // The background sleep keeps the outputs open after the script's end; it
  // is killed with the group instead of being waited for.
  const std::string script = Script("leaves", "sleep 300 &\necho done\n");
  // With a 120 s limit, a prompt kExited shows the run did not wait for the background sleep to
  // release the pipes.
  const RunResult result = RunExtractor({script}, RunLimits{120000, 1 << 20});
  EXPECT_EQ(result.status, RunStatus::kExited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "done\n");
}

}  // namespace

namespace {

TEST(StopAllExtractors, EndsRunningExtractorsAndStartsNoMore) {
  // Stopping is for good, so it happens in a child process of the test.
  const std::string marker = testing::TempDir() + "stop-marker-" + std::to_string(getpid());
  std::remove(marker.c_str());
  const std::string script = Script("stoppable", "touch " + marker + "\nexec sleep 300\n");
  const pid_t child = ::fork();
  if (child == 0) {
    RunResult running;
    // The extraction runs on its own thread. The marker file shows that the script has started
    // before the stop is sent.
    std::thread extraction([&] { running = RunExtractor({script}, RunLimits{120000, 1 << 20}); });
    while (::access(marker.c_str(), F_OK) != 0) std::this_thread::yield();
    StopAllExtractors();
    extraction.join();
    const RunResult later = RunExtractor({script});
    // The stop kills with SIGKILL, so the running call reports kSignalled with SIGKILL. The later
    // call must be refused with ECANCELED.
    const bool ok = running.status == RunStatus::kSignalled && running.signal == SIGKILL &&
                    later.status == RunStatus::kNotStarted && later.error == ECANCELED;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::remove(marker.c_str());
}

}  // namespace
