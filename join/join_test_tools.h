// Test helper: runs the ffmpeg and ffprobe programs to make video parts and
// to look into joined files.
#pragma once

#include <string>
#include <vector>

#include "testing/child_process.h"

using ToolRun = ChildRun;

// One frame of the test pictures made here (25 a second), in seconds.
constexpr double kTestFrame = 1.0 / 25;

// Runs the program (found on PATH) with the arguments and waits for it.
inline ToolRun RunTool(const std::vector<std::string>& arguments) { return RunChild(arguments); }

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
