#include "service/test_media_site.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs ffmpeg with the arguments, quietly; true when it succeeded.
bool RunFfmpeg(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ContentType(const std::string& path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".mp4")) return "video/mp4";
  if (path.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  if (path.ends_with(".ts")) return "video/mp2t";
  return "application/octet-stream";
}

}  // namespace

MediaSite::MediaSite() {
  directory_ = std::filesystem::temp_directory_path() / ("polvane-media-" + std::to_string(::getpid()));
  std::filesystem::remove_all(directory_);
  std::filesystem::create_directories(directory_ + "/hls");
  const std::string clip = directory_ + kClip;
  // Key frames every half second, so the stream splits into several segments.
  ready_ = RunFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i",
                      "sine=duration=2", "-c:v", "libx264", "-g", "5", "-c:a", "aac", "-shortest", clip}) ||
           RunFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i",
                      "sine=duration=2", "-c:v", "mpeg4", "-g", "5", "-c:a", "aac", "-shortest", clip});
  if (!ready_) {
    error_ = "ffmpeg could not make the test video (is ffmpeg installed?)";
  } else if (!RunFfmpeg({"-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "0.5", "-hls_list_size", "0",
                         "-hls_segment_filename", directory_ + "/hls/seg%d.ts", directory_ + kPlaylist})) {
    ready_ = false;
    error_ = "ffmpeg could not make the HLS stream";
  }
  std::ofstream(directory_ + kVideoPage) << "<!DOCTYPE html><html><head><title>" << kVideoPageTitle
                                          << "</title></head><body><h1>Clip</h1><video controls src=\"" << kClip
                                          << "\"></video></body></html>\n";
  std::ofstream(directory_ + kEmptyPage)
      << "<!DOCTYPE html><html><head><title>Nothing here</title></head><body><p>No video.</p></body></html>\n";
  std::istringstream playlist(File(kPlaylist));
  for (std::string line; std::getline(playlist, line);) {
    if (!line.empty() && line[0] != '#') segments_.push_back("/hls/" + line);
  }
  const std::string root = directory_;
  server_ = std::make_unique<TestHttpServer>([root](const TestHttpServer::Request& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::ifstream file(root + path, std::ios::binary);
    if (path.find("..") != std::string::npos || !file) {
      return TestHttpServer::Reply{HttpAnswer(404, "Not Found", "Content-Type: text/plain\r\n", "not found")};
    }
    std::ostringstream body;
    body << file.rdbuf();
    const std::string headers = "Content-Type: " + ContentType(path) + "\r\n";
    return TestHttpServer::Reply{HttpAnswer(200, "OK", headers, request.method == "HEAD" ? "" : body.str())};
  });
}

MediaSite::~MediaSite() {
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string MediaSite::File(const std::string& path) const {
  std::ifstream file(directory_ + path, std::ios::binary);
  std::ostringstream body;
  body << file.rdbuf();
  return body.str();
}
