// Warm workers with stand-ins: a stand-in extractor (a release zip whose
// module does what its address says) run by the real worker program, and
// stand-in worker programs that misbehave on the pipe.
#include "extractor/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <fstream>
#include <thread>

#include "testing/child_process.h"
#include "testing/test_folder.h"
#include "testing/wait_for.h"

namespace {

// The module of a stand-in extractor release. Its answer's title is its
// version and the process id that answered; the address says what else it
// does: "hang:FILE" starts a child, writes its id to FILE and never answers;
// "crash" kills its own process; "grow:N" keeps N MiB more; "wait:FILE"
// writes FILE.started and answers once FILE exists; "fail" ends as a failed
// extraction does; "cookies" writes into the --cookies file, as the
// extractor does, and answers with the file's path.
constexpr const char* kStandInModule = R"(import json, os, subprocess, sys, time
from .version import __version__
from . import extractor
kept = []

def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    action, _, value = argv[-1].partition(':')
    if action == 'hang':
        child = subprocess.Popen(['sleep', '300'])
        with open(value, 'w') as f:
            f.write(str(child.pid))
        time.sleep(300)
    elif action == 'crash':
        os.kill(os.getpid(), 9)
    elif action == 'grow':
        kept.append(b'\1' * (int(value) << 20))
    elif action == 'wait':
        open(value + '.started', 'w').close()
        while not os.path.exists(value):
            time.sleep(0.01)
    elif action == 'cookies':
        path = argv[argv.index('--cookies') + 1]
        with open(path, 'a') as f:
            f.write('written back\n')
        print(json.dumps({'title': path}))
        sys.exit(0)
    elif action == 'fail':
        sys.stderr.write('ERROR: no video here\n')
        sys.exit(1)
    print(json.dumps({'title': __version__ + ' ' + str(os.getpid()), 'argv': argv}))
    sys.exit(0)
)";

// Makes the release zip `name` in `folder` holding the stand-in module of
// `version` (no module at all when `withModule` is false); its path.
std::string StandInRelease(const TestFolder& folder, const std::string& name, const std::string& version,
                           bool withModule = true) {
  const std::string tree = folder.In(name + ".tree");
  ::mkdir(tree.c_str(), 0755);
  std::ofstream(tree + "/__main__.py") << "import sys\nimport yt_dlp\nyt_dlp.main(sys.argv[1:])\n";
  if (withModule) {
    ::mkdir((tree + "/yt_dlp").c_str(), 0755);
    ::mkdir((tree + "/yt_dlp/extractor").c_str(), 0755);
    std::ofstream(tree + "/yt_dlp/__init__.py") << kStandInModule;
    std::ofstream(tree + "/yt_dlp/version.py") << "__version__ = '" << version << "'\n";
    std::ofstream(tree + "/yt_dlp/extractor/__init__.py") << "def gen_extractor_classes():\n    return []\n";
  }
  const std::string release = folder.In(name);
  const ChildRun zipped = RunChild({"/usr/bin/python3", "-m", "zipapp", tree, "-o", release, "-p", "/usr/bin/python3"});
  EXPECT_EQ(zipped.exitCode, 0) << zipped.err;
  ::chmod(release.c_str(), 0755);
  return release;
}

// The worker program of the source tree.
std::string RealWorkerProgram() { return POLVANE_WORKER_PROGRAM; }

std::vector<std::string> Command(const std::string& program, const std::string& address) {
  return {program, "--no-config", "-J", "--", address};
}

// The title of an answer, or "" when it is not one.
std::string TitleOf(const RunResult& run) {
  const std::size_t start = run.output.find("\"title\": \"");
  if (start == std::string::npos) return std::string();
  const std::size_t from = start + 10;
  return run.output.substr(from, run.output.find('"', from) - from);
}

bool ProcessEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

WorkerPoolSettings PoolSettings(int workers = 1) {
  WorkerPoolSettings settings;
  settings.workers = workers;
  settings.workerProgram = RealWorkerProgram();
  settings.log = nullptr;
  return settings;
}

bool ReadySoon(const WorkerPool& pool, int ready, int started) {
  return WaitFor([&] { return pool.counts().ready == ready && pool.counts().started == started; },
                 std::chrono::seconds(60));
}

TEST(WorkerPool, AnswersOnAWarmWorkerAsTheCommandLineDoes) {
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  WorkerPool pool(PoolSettings());
  pool.Warm(release);
  ASSERT_TRUE(ReadySoon(pool, 1, 1));
  const int worker = pool.workerIds().at(0);

  const RunResult warm = pool.Run(Command(release, "http://127.0.0.1/a"), RunLimits{});
  EXPECT_EQ(warm.status, RunStatus::kExited);
  EXPECT_EQ(warm.exitCode, 0);
  EXPECT_EQ(TitleOf(warm), "1.0 " + std::to_string(worker)) << warm.output;
  const RunResult cold = RunExtractor(Command(release, "http://127.0.0.1/a"));
  EXPECT_EQ(warm.output.substr(warm.output.find("\"argv\"")), cold.output.substr(cold.output.find("\"argv\"")));

  const RunResult failed = pool.Run(Command(release, "fail"), RunLimits{});
  EXPECT_EQ(failed.status, RunStatus::kExited);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.lastErrorLine, "ERROR: no video here");
  EXPECT_EQ(pool.counts().warmAnswers, 2);
  EXPECT_EQ(pool.counts().commandLines, 0);
  EXPECT_EQ(pool.workerIds(), std::vector<int>{worker}) << "a failed extraction is no fault of the worker";
}

TEST(WorkerPool, GivesEachAnswerACopyOfTheCookieFile) {
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  const std::string cookies = folder.Put("cookies.txt", "# Netscape HTTP Cookie File\n");
  WorkerPool pool(PoolSettings());
  pool.Warm(release);
  ASSERT_TRUE(ReadySoon(pool, 1, 1));
  const RunResult run = pool.Run({release, "--no-config", "-J", "--cookies", cookies, "--", "cookies"}, RunLimits{});
  ASSERT_EQ(run.status, RunStatus::kExited);
  const std::string copy = TitleOf(run);
  EXPECT_FALSE(copy.empty()) << run.output;
  EXPECT_NE(copy, cookies);
  EXPECT_EQ(copy.substr(0, copy.rfind('/')), folder.path()) << "the copy stays in the original's private folder";
  EXPECT_NE(::access(copy.c_str(), F_OK), 0) << "the copy is removed after the answer";
  EXPECT_EQ(Content(cookies), "# Netscape HTTP Cookie File\n") << "what the extractor wrote back stays in the copy";
  EXPECT_EQ(pool.counts().warmAnswers, 1);
}

TEST(WorkerPool, RunsTheCommandLineWhileNoWorkerIsReady) {
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  WorkerPoolSettings settings = PoolSettings();
  // A worker program that never says it is ready.
  settings.workerProgram = folder.Put("slow-worker.py", "import time\ntime.sleep(300)\n");
  WorkerPool pool(settings);
  pool.Warm(release);
  const RunResult run = pool.Run(Command(release, "http://127.0.0.1/a"), RunLimits{});
  EXPECT_EQ(run.status, RunStatus::kExited);
  EXPECT_EQ(TitleOf(run).rfind("1.0 ", 0), 0u) << run.output;
  EXPECT_EQ(pool.counts().commandLines, 1);
  EXPECT_EQ(pool.counts().warmAnswers, 0);
}

// The state letter of a process in /proc ('R', 'S', 'T' when stopped...).
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
}

TEST(WorkerPool, AStartingWorkerPausesWhileACommandLineRuns) {
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  WorkerPoolSettings settings = PoolSettings();
  // A worker program that is still starting as long as the test looks.
  settings.workerProgram = folder.Put("slow-worker.py", "import time\ntime.sleep(300)\n");
  std::mutex mutex;
  std::condition_variable changed;
  bool release_run = false;
  settings.commandLine = [&](const std::vector<std::string>&, const RunLimits&) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release_run; });
    return RunResult{};
  };
  WorkerPool pool(settings);
  pool.Warm(release);
  ASSERT_TRUE(WaitFor([&] { return pool.startingId() > 0; }));
  const int starting = pool.startingId();
  EXPECT_NE(ProcessState(starting), 'T');
  std::thread asking([&] { pool.Run(Command(release, "http://127.0.0.1/a"), RunLimits{}); });
  EXPECT_TRUE(WaitFor([&] { return ProcessState(starting) == 'T'; })) << "paused while the command line runs";
  {
    std::lock_guard<std::mutex> lock(mutex);
    release_run = true;
  }
  changed.notify_all();
  asking.join();
  EXPECT_TRUE(WaitFor([&] { return ProcessState(starting) != 'T'; })) << "going on once it has ended";
  EXPECT_EQ(pool.startingId(), starting);
  EXPECT_EQ(pool.counts().commandLines, 1);
}

// Faults of a worker: the request gets a reason, and a fresh worker takes
// the place of the one that failed.
TEST(WorkerPool, ReplacesAWorkerThatFails) {
  struct Row {
    const char* name;
    std::string workerProgram;  // empty: the real one
    std::string address;        // "PIDFILE" is replaced by a file's path
    int timeLimitMs;
    RunStatus status;
    std::string reason;
  };
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  const std::string hello = "import sys\nsys.stdout.buffer.write(b'15\\n{\"ready\": true}')\nsys.stdout.flush()\n"
                            "sys.stdin.buffer.readline()\n";
  const Row rows[] = {
      {"past the time limit", "", "hang:PIDFILE", 1500, RunStatus::kTimedOut, ""},
      {"it crashes", "", "crash", 30000, RunStatus::kWorkerFailed, "the extractor's worker ended without answering"},
      {"it answers garbage",
       folder.Put("garbage-worker.py", hello + "sys.stdout.buffer.write(b'not a frame\\n')\nsys.stdout.flush()\n"
                                               "import time\ntime.sleep(300)\n"),
       "http://127.0.0.1/a", 30000, RunStatus::kWorkerFailed, "the extractor's worker answered garbage"},
      {"its answer is no JSON",
       folder.Put("bad-json-worker.py", hello + "sys.stdout.buffer.write(b'3\\nabc0\\n')\nsys.stdout.flush()\n"
                                                "import time\ntime.sleep(300)\n"),
       "http://127.0.0.1/a", 30000, RunStatus::kWorkerFailed, "the extractor's worker answered garbage"},
      {"it sends more than its answer",
       folder.Put("chatty-worker.py", hello + "sys.stdout.buffer.write(b'11\\n{\"exit\": 0}2\\n{}9\\n')\n"
                                              "sys.stdout.flush()\nimport time\ntime.sleep(300)\n"),
       "http://127.0.0.1/a", 30000, RunStatus::kWorkerFailed, "the extractor's worker answered garbage"},
      {"it closes its pipe", folder.Put("quitting-worker.py", hello), "http://127.0.0.1/a", 30000,
       RunStatus::kWorkerFailed, "the extractor's worker ended without answering"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WorkerPoolSettings settings = PoolSettings();
    if (!row.workerProgram.empty()) settings.workerProgram = row.workerProgram;
    WorkerPool pool(settings);
    pool.Warm(release);
    ASSERT_TRUE(ReadySoon(pool, 1, 1));
    const int worker = pool.workerIds().at(0);
    const std::string pidFile = folder.In("child.pid");
    std::remove(pidFile.c_str());
    std::string address = row.address;
    if (address == "hang:PIDFILE") address = "hang:" + pidFile;

    const RunResult run = pool.Run(Command(release, address), RunLimits{row.timeLimitMs, 1u << 20});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.lastErrorLine, row.reason);
    EXPECT_TRUE(ProcessEnded(worker));
    if (row.address == "hang:PIDFILE") {
      const std::string child = Content(pidFile);
      ASSERT_FALSE(child.empty());
      EXPECT_TRUE(WaitFor([&] { return ProcessEnded(std::stoi(child)); })) << "what it started ended with it";
    }
    EXPECT_TRUE(ReadySoon(pool, 1, 2));
    EXPECT_EQ(pool.counts().replaced, 1);
    EXPECT_NE(pool.workerIds().at(0), worker);
  }
}

TEST(WorkerPool, ReplacesAWorkerPastItsBounds) {
  struct Row {
    const char* name;
    int answersPerWorker;
    std::size_t memoryBound;
    std::vector<std::string> addresses;
    int answersOfTheFirst;  // answered before it was replaced
  };
  const Row rows[] = {
      {"after a number of answers", 3, kWorkerMemoryBound, {"a", "b", "c", "d"}, 3},
      {"past the memory bound", 1000, std::size_t{80} << 20, {"a", "grow:100", "b"}, 2},
      {"below the memory bound", 1000, std::size_t{300} << 20, {"a", "grow:100", "b"}, 3},
  };
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WorkerPoolSettings settings = PoolSettings();
    settings.answersPerWorker = row.answersPerWorker;
    settings.memoryBound = row.memoryBound;
    WorkerPool pool(settings);
    pool.Warm(release);
    ASSERT_TRUE(ReadySoon(pool, 1, 1));
    const std::string first = "1.0 " + std::to_string(pool.workerIds().at(0));
    int byTheFirst = 0;
    for (const std::string& address : row.addresses) {
      // Each request finds a worker ready, the first or its successor.
      ASSERT_TRUE(WaitFor([&] { return pool.counts().ready == 1; }, std::chrono::seconds(60)));
      const RunResult run = pool.Run(Command(release, address), RunLimits{});
      EXPECT_EQ(run.status, RunStatus::kExited) << address;
      byTheFirst += TitleOf(run) == first;
    }
    EXPECT_EQ(byTheFirst, row.answersOfTheFirst);
    EXPECT_EQ(pool.counts().warmAnswers, static_cast<int>(row.addresses.size()));
  }
}

TEST(WorkerPool, FinishesTheAnswerUnderWayThenRestartsOnAnUpdatedRelease) {
  TestFolder folder("workers");
  const std::string v1 = StandInRelease(folder, "yt-dlp-1.0", "1.0");
  const std::string v2 = StandInRelease(folder, "yt-dlp-2.0", "2.0");
  const std::string link = folder.In("yt-dlp");
  ASSERT_EQ(::symlink(v1.c_str(), link.c_str()), 0);
  WorkerPool pool(PoolSettings());
  pool.Warm(link);
  ASSERT_TRUE(ReadySoon(pool, 1, 1));
  const int oldWorker = pool.workerIds().at(0);

  const std::string gate = folder.In("gate");
  RunResult underWay;
  std::thread asking([&] { underWay = pool.Run(Command(link, "wait:" + gate), RunLimits{}); });
  ASSERT_TRUE(WaitFor([&] { return ::access((gate + ".started").c_str(), F_OK) == 0; }));

  // The update switches the link as the store does: a new link renamed over it.
  const std::string next = folder.In("yt-dlp.next");
  ASSERT_EQ(::symlink(v2.c_str(), next.c_str()), 0);
  ASSERT_EQ(::rename(next.c_str(), link.c_str()), 0);
  const RunResult meanwhile = pool.Run(Command(link, "http://127.0.0.1/b"), RunLimits{});
  EXPECT_EQ(TitleOf(meanwhile).rfind("2.0 ", 0), 0u) << "no worker of 2.0 is ready yet: the command line runs it";

  std::ofstream(gate).close();
  asking.join();
  EXPECT_EQ(TitleOf(underWay), "1.0 " + std::to_string(oldWorker)) << "the answer under way is finished";
  EXPECT_TRUE(WaitFor([&] { return ProcessEnded(oldWorker); }));
  ASSERT_TRUE(ReadySoon(pool, 1, 2));
  const RunResult after = pool.Run(Command(link, "http://127.0.0.1/c"), RunLimits{});
  EXPECT_EQ(TitleOf(after), "2.0 " + std::to_string(pool.workerIds().at(0)));
  EXPECT_EQ(pool.counts().warmAnswers, 2);
  EXPECT_EQ(pool.counts().commandLines, 1);
}

// Extractors a worker cannot import run as a command line each time, said
// once on the log.
TEST(WorkerPool, FallsBackToTheCommandLineForAnExtractorItCannotImport) {
  struct Row {
    const char* name;
    std::string program;
    std::string says;
  };
  TestFolder folder("workers");
  const std::string wrapper =
      folder.Put("wrapper", "#!/bin/sh\nprintf '{\"title\": \"wrapped\"}'\n");
  ::chmod(wrapper.c_str(), 0755);
  const std::string pythonWrapper =
      folder.Put("python-wrapper", "#!/usr/bin/python3\nprint('{\"title\": \"wrapped\"}')\n");
  ::chmod(pythonWrapper.c_str(), 0755);
  const std::string compiled = folder.In("compiled");
  {
    std::ifstream in("/bin/true", std::ios::binary);
    std::ofstream(compiled, std::ios::binary) << in.rdbuf();
  }
  ::chmod(compiled.c_str(), 0755);
  const Row rows[] = {
      {"a wrapper script", wrapper, "it is not run by Python"},
      {"a Python script of its own", pythonWrapper, "it is a script of its own"},
      {"a compiled program", compiled, "it is not a script"},
      {"a release without the module", StandInRelease(folder, "empty-release", "", false),
       "the extractor's module cannot be imported"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    WorkerPoolSettings settings = PoolSettings();
    settings.log = log;
    WorkerPool pool(settings);
    pool.Warm(row.program);
    // The log line comes once the program has been looked at.
    ASSERT_TRUE(WaitFor([&] { return std::ftell(log) > 0; }, std::chrono::seconds(60)));
    for (int i = 0; i < 2; ++i) {
      const RunResult run = pool.Run(Command(row.program, "http://127.0.0.1/a"), RunLimits{});
      EXPECT_EQ(run.status, RunStatus::kExited);
    }
    EXPECT_EQ(pool.counts().commandLines, 2);
    EXPECT_EQ(pool.counts().started, 0);
    std::rewind(log);
    std::string said;
    char line[4096];
    int lines = 0;
    while (std::fgets(line, sizeof line, log) != nullptr) {
      said += line;
      ++lines;
    }
    EXPECT_EQ(lines, 1) << said;
    EXPECT_NE(said.find("runs once for each analysis"), std::string::npos) << said;
    EXPECT_NE(said.find(row.says), std::string::npos) << said;
    std::fclose(log);
  }
}

TEST(WorkerPool, KillsItsWorkersWhenStopped) {
  TestFolder folder("workers");
  const std::string release = StandInRelease(folder, "yt-dlp", "1.0");
  WorkerPool pool(PoolSettings(2));
  pool.Warm(release);
  ASSERT_TRUE(ReadySoon(pool, 2, 2));
  const std::vector<int> workers = pool.workerIds();
  const std::string gate = folder.In("gate");
  RunResult underWay;
  std::thread asking([&] { underWay = pool.Run(Command(release, "wait:" + gate), RunLimits{}); });
  ASSERT_TRUE(WaitFor([&] { return ::access((gate + ".started").c_str(), F_OK) == 0; }));
  pool.Stop();
  asking.join();
  EXPECT_EQ(underWay.status, RunStatus::kWorkerFailed);
  for (int worker : workers) EXPECT_TRUE(WaitFor([&] { return ProcessEnded(worker); }));
}

}  // namespace
