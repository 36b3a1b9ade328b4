// Test helper: one short recording (2 s of a 160x120 test picture at 10
// frames a second and a tone; H.264 and AAC, a key frame each half second)
// cut by ffmpeg into the stream forms video sites serve, every file served
// by a loopback FileServer (with Range). Made once per object, in a fresh
// temporary folder that goes with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "queue/test_file_server.h"

class StreamSite {
 public:
  // Makes every form and starts serving them; ready() is false (and error()
  // says why) when ffmpeg or openssl could not make them.
  StreamSite();
  ~StreamSite();
  StreamSite(const StreamSite&) = delete;
  StreamSite& operator=(const StreamSite&) = delete;

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }

  // The served address of `path` ("/ts/index.m3u8").
  std::string Address(std::string_view path) const;
  // The bytes of a made file.
  std::string File(std::string_view path) const;
  // The folder the files were made in.
  const std::string& folder() const { return folder_; }
  FileServer& server() { return *server_; }

  static constexpr const char* kSource = "/source.mp4";                 // the recording itself
  static constexpr const char* kHlsTs = "/ts/index.m3u8";               // MPEG-TS segments
  static constexpr const char* kHlsAes = "/aes/index.m3u8";             // AES-128 as ffmpeg writes it (IV in the tag)
  static constexpr const char* kHlsAesRotating = "/rot/index.m3u8";     // two keys, IV from the media sequence (from 5)
  static constexpr const char* kHlsAesRotatingPlain = "/rot/whole.ts";  // its segments decrypted and joined
  static constexpr const char* kHlsFmp4 = "/fmp4/index.m3u8";           // fMP4 segments after an EXT-X-MAP
  static constexpr const char* kHlsFmp4Ranges = "/fmp4one/index.m3u8";  // byte ranges of one fMP4 file
  static constexpr const char* kHlsTsRanges = "/tsone/index.m3u8";      // byte ranges of one TS file
  static constexpr const char* kHlsMaster = "/master/master.m3u8";      // a picture variant and a sound rendition
  static constexpr const char* kDashTemplate = "/dash/m.mpd";           // SegmentTemplate and timeline, two sets
  static constexpr const char* kDashList = "/dashlist/m.mpd";           // SegmentList of byte ranges, a file each
  static constexpr const char* kDashFiles = "/dashfiles/m.mpd";         // SegmentBase: one whole file each

 private:
  bool Make(const std::string& name, std::vector<std::string> arguments);
  bool EncryptRotating();

  std::string folder_;
  bool ready_ = false;
  std::string error_;
  std::unique_ptr<FileServer> server_;
};
