// Test helper: a loopback web site with a small video made by ffmpeg at test
// time, served as a page with a <video> tag, as a direct MP4 address, as an
// HLS stream of several segments, and beside a page without media.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fetch/test_http_server.h"

class MediaSite {
 public:
  // Makes the media in a fresh temporary directory and starts serving it.
  // ready() is false (and error() says why) when ffmpeg could not make them.
  MediaSite();
  ~MediaSite();

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  // "http://127.0.0.1:PORT"
  std::string base() const { return server_->base(); }

  // The bytes of a served file ("/clip.mp4", "/hls/seg0.ts", ...).
  std::string File(const std::string& path) const;
  // The HLS segments' paths in playlist order ("/hls/seg0.ts", ...).
  const std::vector<std::string>& segments() const { return segments_; }

  static constexpr const char* kVideoPage = "/video.html";
  static constexpr const char* kVideoPageTitle = "Clip page";
  static constexpr const char* kClip = "/clip.mp4";
  static constexpr const char* kPlaylist = "/hls/index.m3u8";
  static constexpr const char* kEmptyPage = "/nothing.html";

 private:
  std::string directory_;
  std::vector<std::string> segments_;
  bool ready_ = false;
  std::string error_;
  std::unique_ptr<TestHttpServer> server_;
};
