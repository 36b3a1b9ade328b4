// Test helper: streams made by ffmpeg the way video sites serve them (HLS
// over MPEG-TS or fMP4, encrypted, byte ranges, DASH) and a folder of them
// served on the loopback file server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "join/join_test_tools.h"
#include "platform/system.h"
#include "queue/test_file_server.h"

// The lavfi inputs of a recording of `seconds`: a moving test picture of
// `size` at 25 frames a second and a tone.
inline std::vector<std::string> TestRecording(double seconds, const std::string& size = "160x120",
                                              const std::string& picture = "testsrc2") {
  const std::string length = std::to_string(seconds);
  return {"-f", "lavfi", "-i", picture + "=duration=" + length + ":size=" + size + ":rate=25",
          "-f", "lavfi", "-i", "sine=frequency=440:duration=" + length + ":sample_rate=44100"};
}

// H.264 with a key frame each second (fast to make) and AAC.
inline const std::vector<std::string> kTestCodecs = {"-c:v", "libx264", "-preset", "veryfast", "-g", "25",
                                                     "-c:a", "aac", "-shortest"};

// Runs ffmpeg quietly with `arguments` in the folder `folder`; the run.
inline ToolRun RunFfmpegIn(const std::string& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y"});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ToolRun run = RunTool(arguments);
  std::filesystem::current_path(before);
  return run;
}

inline std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Serves every file of `folder` (not its subfolders) at `prefix` + its name
// ("/hls/" + "index.m3u8"), each like `like` with the file's bytes. The
// address of `prefix`.
inline std::string ServeFolder(FileServer& server, const std::string& folder, const std::string& prefix,
                               ServedFile like = ServedFile{}) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const Bytes bytes = ReadWholeFile(entry.path().string());
    ServedFile file = like;
    file.body.assign(bytes.begin(), bytes.end());
    if (file.body.empty()) file.body.push_back(' ');
    // Built by appending: GCC 12 warns falsely about a string + a temporary one.
    std::string path = prefix;
    path += entry.path().filename().string();
    server.Add(path, std::move(file));
  }
  return server.base() + prefix;
}
