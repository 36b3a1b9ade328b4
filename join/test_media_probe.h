// Test helper: looks into video files with ffprobe and ffmpeg as a viewer
// would judge them: durations, packets and their holes, frame checksums.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "join/join_test_tools.h"

struct ProbedPacket {
  int stream = 0;
  std::string dts;  // as ffprobe writes it; "N/A" when missing
  double start = 0;  // presentation time, seconds
  double end = 0;    // presentation time plus duration, seconds
};

// The file's duration in seconds, as ffprobe reads it; -1 when it cannot.
inline double Duration(const std::string& path) {
  const ToolRun run = RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  if (run.exitCode != 0 || run.out.empty()) return -1;
  return std::atof(run.out.c_str());
}

inline std::string FormatName(const std::string& path) {
  const ToolRun run = RunTool({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", path});
  std::string name = run.out;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

inline std::vector<ProbedPacket> Packets(const std::string& path) {
  const ToolRun run = RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,dts,pts_time,duration_time",
                               "-of", "compact=p=0", path});
  std::vector<ProbedPacket> packets;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '|')) {
      const std::size_t equals = field.find('=');
      if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    ProbedPacket packet;
    packet.stream = std::atoi(fields["stream_index"].c_str());
    packet.dts = fields["dts"];
    packet.start = std::atof(fields["pts_time"].c_str());
    packet.end = packet.start + std::atof(fields["duration_time"].c_str());
    packets.push_back(packet);
  }
  return packets;
}

// The time from the first packet's start to the last packet's end, in
// seconds: the stretch a player shows. (ffprobe's duration of an FLV file
// also counts the time before its first packet.)
inline double Span(const std::vector<ProbedPacket>& packets) {
  if (packets.empty()) return 0;
  double start = packets.front().start;
  double end = packets.front().end;
  for (const ProbedPacket& packet : packets) {
    start = std::min(start, packet.start);
    end = std::max(end, packet.end);
  }
  return end - start;
}

// The longest time in any stream between the end of a packet and the start
// of the next one, in presentation order, in seconds.
inline double LongestHole(std::vector<ProbedPacket> packets) {
  std::stable_sort(packets.begin(), packets.end(), [](const ProbedPacket& a, const ProbedPacket& b) {
    return a.stream != b.stream ? a.stream < b.stream : a.start < b.start;
  });
  double longest = 0;
  for (std::size_t i = 1; i < packets.size(); ++i) {
    if (packets[i].stream == packets[i - 1].stream) longest = std::max(longest, packets[i].start - packets[i - 1].end);
  }
  return longest;
}

// How many different shifts, to the millisecond, take each packet of
// `before` to the packet of the same stream and number in `after`: 1 when the
// times were only moved together.
inline std::size_t Shifts(const std::vector<ProbedPacket>& before, const std::vector<ProbedPacket>& after) {
  std::map<int, std::vector<double>> first;
  std::map<int, std::vector<double>> second;
  for (const ProbedPacket& packet : before) first[packet.stream].push_back(packet.start);
  for (const ProbedPacket& packet : after) second[packet.stream].push_back(packet.start);
  std::set<long> shifts;
  for (const auto& [stream, starts] : first) {
    const std::vector<double>& moved = second[stream];
    for (std::size_t i = 0; i < starts.size() && i < moved.size(); ++i) {
      shifts.insert(std::lround((moved[i] - starts[i]) * 1000));
    }
  }
  return shifts.size();
}

// What `ffmpeg -v error -i FILE -f null -` says about decoding the file: empty
// when it decodes to the end without a complaint.
inline std::string DecodeErrors(const std::string& path) {
  const ToolRun run = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
  if (run.exitCode != 0) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
  return run.err;
}

// The checksums of the decoded frames of the file's streams of one kind
// ("v" or "a"), in order, without their times: equal for two files that
// show the same pictures (or play the same sound), wherever they start. Every
// frame decoded counts, none is repeated or dropped for its time.
inline std::vector<std::string> FrameChecksums(const std::string& path, const std::string& kind) {
  const ToolRun run = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:" + kind, "-fps_mode", "passthrough",
                               "-f", "framemd5", "-"});
  std::vector<std::string> sums;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t comma = line.rfind(',');
    if (comma != std::string::npos) sums.push_back(line.substr(comma + 1));
  }
  return sums;
}

// The kinds of the file's streams in order, as "video,audio".
inline std::string StreamKinds(const std::string& path) {
  const ToolRun run =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
  std::string kinds;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (!kinds.empty()) kinds += ",";
    kinds += line;
  }
  return kinds;
}

// What decoding a whole file gives, in one run of ffmpeg.
struct DecodedFrames {
  std::vector<std::string> pictures;  // checksums of the decoded pictures, in order (as FrameChecksums)
  std::vector<std::string> sounds;    // checksums of the decoded sound frames, in order
  std::string errors;                 // what ffmpeg said on the way; empty for a clean decode
};

inline DecodedFrames DecodeFrames(const std::string& path) {
  const ToolRun run = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v?", "-map", "0:a?", "-fps_mode",
                               "passthrough", "-f", "framemd5", "-"});
  DecodedFrames frames;
  frames.errors = run.exitCode == 0 ? run.err : "exit " + std::to_string(run.exitCode) + ": " + run.err;
  std::map<std::string, std::string> kinds;  // stream number -> "video" or "audio"
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("#media_type ", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && colon + 2 <= line.size()) {
        kinds[line.substr(12, colon - 12)] = line.substr(colon + 2);
      }
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::size_t comma = line.find(',');
    const std::size_t last = line.rfind(',');
    if (comma == std::string::npos) continue;
    const std::string kind = kinds[line.substr(0, comma)];
    std::string sum = line.substr(last + 1);
    while (!sum.empty() && sum.front() == ' ') sum.erase(sum.begin());
    if (kind == "video") frames.pictures.push_back(sum);
    if (kind == "audio") frames.sounds.push_back(sum);
  }
  return frames;
}
