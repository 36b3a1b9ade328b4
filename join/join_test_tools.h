// Test helper: runs the ffmpeg and ffprobe programs to make video parts and
// to look into joined files.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

struct ToolRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program (found on PATH) with the arguments and waits for it.
inline ToolRun RunTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0) return run;
  if (::pipe(errPipe) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // Both pipes are read as they fill, so that neither can hold the tool.
  pollfd pipes[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0 && ::poll(pipes, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      const ssize_t got = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Makes a video part of `seconds` with ffmpeg: a test picture of the size
// and a tone, encoded with `codecs` (as {"-c:v", "libx264", ...}) into
// `path`, whose name gives the container. True when it worked.
inline bool MakePart(const std::string& path, double seconds, const std::string& size,
                     const std::vector<std::string>& codecs, int sampleRate = 44100) {
  const std::string length = std::to_string(seconds);
  std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=duration=" + length + ":size=" + size + ":rate=25", "-f", "lavfi", "-i",
                                        "sine=duration=" + length + ":sample_rate=" + std::to_string(sampleRate)};
  arguments.insert(arguments.end(), codecs.begin(), codecs.end());
  arguments.push_back("-shortest");
  arguments.push_back(path);
  return RunTool(arguments).exitCode == 0;
}

// Cuts one recording of `seconds` (a test picture of 160x120 and a tone,
// H.264 and AAC, a key frame each second) into MPEG-TS segments of
// `segmentSeconds`, named by `pattern` ("DIR/s%d.ts"), their times running on
// from one to the next as a stream's segments do. The run's outcome.
inline ToolRun MakeSegments(const std::string& pattern, double seconds, double segmentSeconds) {
  const std::string length = std::to_string(seconds);
  return RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=duration=" + length + ":size=160x120:rate=25", "-f", "lavfi", "-i",
                  "sine=duration=" + length + ":sample_rate=44100", "-c:v", "libx264", "-g", "25", "-c:a", "aac",
                  "-shortest", "-f", "segment", "-segment_time", std::to_string(segmentSeconds), pattern});
}
