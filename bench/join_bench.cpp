// Joining three MP4 parts of about 100 MiB in all by container, beside
// `ffmpeg -f concat -safe 0 -i LIST -c copy OUT` on the same parts: wall time
// and peak memory of each, measured on a process of its own, and whether the
// two outputs hold the same packets (count and sizes, stream by stream).
// ffmpeg's concat reader by default rewrites every H.264 key packet with the
// parameter sets in it (its auto_convert), so the sizes are also
// compared with a run of the same command with `-auto_convert 0`, which copies
// packets as they are.
//
//   join_bench [DIRECTORY] [ROUNDS]
//
// DIRECTORY (default: the temporary directory) receives the parts, made with
// ffmpeg, and the outputs, and is cleaned afterwards. ROUNDS defaults to 5;
// the median and the best run of each are reported, the ratio from the best
// runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "join/join_files.h"
#include "join/join_test_tools.h"

namespace {

// Seconds of each part: 720p H.264 at a high quality and AAC, about 1.6 MiB a
// second, about 100 MiB together.
constexpr int kPartSeconds[] = {20, 22, 21};

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs the command in a process of its own; its wall time and peak resident memory.
Run Measure(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  return Run{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss,
             WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Reads the file through, so that its pages are in the cache.
void Warm(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(4 << 20);
  while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

// The sizes of the file's packets, stream by stream, in order.
std::map<int, std::vector<long>> PacketSizes(const std::string& path) {
  const ToolRun run =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,size", "-of", "csv=p=0", path});
  std::map<int, std::vector<long>> sizes;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    sizes[std::atoi(line.substr(0, comma).c_str())].push_back(std::atol(line.c_str() + comma + 1));
  }
  return sizes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

long Largest(const std::vector<long>& values) { return *std::max_element(values.begin(), values.end()); }

// The join itself, in the process that Measure starts: join_bench --join-once OUTPUT PART...
int JoinOnce(int argc, char** argv) {
  std::vector<Path> parts(argv + 3, argv + argc);
  JoinProgress progress;
  const JoinResult result = JoinFiles(parts, argv[2], progress);
  return result.status == JoinStatus::kJoined ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--join-once") == 0) return JoinOnce(argc, argv);

  std::string directory = argc > 1 ? argv[1] : TempDirectory();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string pattern = directory + "/join-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("join_bench: cannot make its folder");
    return 1;
  }
  directory = pattern;
  std::vector<std::string> parts;
  std::string list;
  std::uintmax_t total = 0;
  for (std::size_t i = 0; i < std::size(kPartSeconds); ++i) {
    parts.push_back(directory + "/part" + std::to_string(i + 1) + ".mp4");
    const std::string seconds = std::to_string(kPartSeconds[i]);
    const ToolRun made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1280x720:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                                  "sine=sample_rate=44100:duration=" + seconds, "-c:v", "libx264", "-preset",
                                  "ultrafast", "-crf", "8", "-c:a", "aac", "-shortest", parts.back()});
    if (made.exitCode != 0) {
      std::fprintf(stderr, "join_bench: ffmpeg could not make a part: %s\n", made.err.c_str());
      return 1;
    }
    total += std::filesystem::file_size(parts.back());
    list += "file '" + parts.back() + "'\n";
  }
  const std::string listPath = directory + "/list.txt";
  FILE* listFile = std::fopen(listPath.c_str(), "w");
  if (listFile == nullptr) return 1;
  std::fputs(list.c_str(), listFile);
  std::fclose(listFile);

  char self[4096];
  const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) return 1;
  self[selfLength] = '\0';

  const std::string joinOutput = directory + "/joined.mp4";
  const std::string ffmpegOutput = directory + "/concat.mp4";
  std::vector<std::string> joinCommand = {self, "--join-once", joinOutput};
  joinCommand.insert(joinCommand.end(), parts.begin(), parts.end());
  const std::vector<std::string> ffmpegCommand = {"ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0",
                                                  "-i", listPath, "-c", "copy", ffmpegOutput};
  const std::string outputs[] = {ffmpegOutput, joinOutput};
  const std::vector<std::string>* commands[] = {&ffmpegCommand, &joinCommand};
  struct Series {
    const char* name;
    std::vector<double> seconds;
    std::vector<long> peaks;
  } series[] = {{"ffmpeg -f concat -c copy", {}, {}}, {"JoinFiles", {}, {}}};
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    for (int which = 0; which < 2; ++which) {
      // The order changes from round to round, so no side always goes first.
      const int index = (which + round) % 2;
      ::unlink(outputs[index].c_str());
      ::sync();
      for (const std::string& part : parts) Warm(part);
      const Run run = Measure(*commands[index]);
      ok = run.ok;
      series[index].seconds.push_back(run.seconds);
      series[index].peaks.push_back(run.peakKiB);
    }
  }
  bool sameCount = false;
  bool sameSizes = false;
  bool sameSizesUnconverted = false;
  std::size_t packets = 0;
  std::size_t differentSizes = 0;
  const std::string plainOutput = directory + "/concat-plain.mp4";
  if (ok) {
    const auto joined = PacketSizes(joinOutput);
    const auto ffmpeg = PacketSizes(ffmpegOutput);
    sameSizes = joined == ffmpeg;
    sameCount = joined.size() == ffmpeg.size();
    for (const auto& [stream, sizes] : joined) {
      packets += sizes.size();
      const auto other = ffmpeg.find(stream);
      if (other == ffmpeg.end() || other->second.size() != sizes.size()) {
        sameCount = false;
        continue;
      }
      for (std::size_t i = 0; i < sizes.size(); ++i) differentSizes += sizes[i] != other->second[i] ? 1 : 0;
    }
    const Run plain = Measure({"ffmpeg", "-v", "error", "-y", "-auto_convert", "0", "-f", "concat", "-safe", "0", "-i",
                               listPath, "-c", "copy", plainOutput});
    sameSizesUnconverted = plain.ok && joined == PacketSizes(plainOutput);
  }
  ::unlink(plainOutput.c_str());
  for (const std::string& output : outputs) ::unlink(output.c_str());
  for (const std::string& part : parts) ::unlink(part.c_str());
  ::unlink(listPath.c_str());
  ::rmdir(directory.c_str());
  if (!ok) {
    std::fprintf(stderr, "join_bench: a run failed\n");
    return 1;
  }

  std::printf("%d rounds, %zu MP4 parts, %.1f MiB in all, page cache warm\n", rounds, parts.size(),
              static_cast<double>(total) / (1 << 20));
  std::printf("%-26s %8s %8s %9s %13s\n", "", "median s", "best s", "x ffmpeg", "peak RSS MiB");
  const double ffmpegBest = Least(series[0].seconds);
  for (const Series& s : series) {
    const double best = Least(s.seconds);
    std::printf("%-26s %8.3f %8.3f %9.2f %13.1f\n", s.name, Median(s.seconds), best, best / ffmpegBest,
                Largest(s.peaks) / 1024.0);
  }
  std::printf("packets: %zu; count %s that of ffmpeg's output; sizes %s (%zu differ)\n", packets,
              sameCount ? "equals" : "DIFFERS FROM", sameSizes ? "identical" : "differ", differentSizes);
  std::printf("beside ffmpeg with -auto_convert 0: count and sizes %s\n",
              sameSizesUnconverted ? "identical" : "DIFFER");
  return sameCount && sameSizesUnconverted ? 0 : 1;
}
