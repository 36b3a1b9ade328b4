#include "streams/test_stream_site.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "join/join_test_tools.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string ContentType(const std::string& path) {
  if (path.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  if (path.ends_with(".mpd")) return "application/dash+xml";
  if (path.ends_with(".ts")) return "video/mp2t";
  if (path.ends_with(".m4s")) return "video/iso.segment";
  if (path.ends_with(".mp4")) return "video/mp4";
  return "application/octet-stream";
}

// One file per representation, whole (SegmentBase), around ffmpeg's files.
constexpr const char* kFilesManifest = R"(<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT2S"
     profiles="urn:mpeg:dash:profile:isoff-on-demand:2011">
  <Period>
    <AdaptationSet contentType="video" mimeType="video/mp4">
      <Representation id="v" bandwidth="40000" width="160" height="120" codecs="avc1.f4000a">
        <BaseURL>m-stream0.mp4</BaseURL><SegmentBase indexRange="0-0"/>
      </Representation>
    </AdaptationSet>
    <AdaptationSet contentType="audio" mimeType="audio/mp4">
      <Representation id="a" bandwidth="69000" codecs="mp4a.40.2">
        <BaseURL>m-stream1.mp4</BaseURL><SegmentBase indexRange="0-0"/>
      </Representation>
    </AdaptationSet>
  </Period>
</MPD>
)";

}  // namespace

StreamSite::StreamSite() {
  folder_ = (fs::temp_directory_path() / ("polvane-stream-site-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                .string();
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::string source = folder_ + kSource;
  const ToolRun made = RunTool({"ffmpeg", "-v",      "error",     "-y",
                                "-f",     "lavfi",   "-i",        "testsrc=duration=2:size=160x120:rate=10",
                                "-f",     "lavfi",   "-i",        "sine=duration=2",
                                "-c:v",   "libx264", "-g",        "5",
                                "-c:a",   "aac",     "-shortest", source});
  if (made.exitCode != 0) {
    error_ = "ffmpeg could not make the recording: " + made.err;
    return;
  }
  const std::vector<std::string> hls = {"-c", "copy", "-f", "hls", "-hls_time", "0.5", "-hls_list_size", "0"};
  const std::vector<std::string> dash = {"-map",
                                         "0:v",
                                         "-map",
                                         "0:a",
                                         "-c",
                                         "copy",
                                         "-f",
                                         "dash",
                                         "-seg_duration",
                                         "0.5",
                                         "-adaptation_sets",
                                         "id=0,streams=v id=1,streams=a"};
  const auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const std::string f = folder_;
  WriteFile(f + "/aes/k.key", "0123456789ABCDEF");
  WriteFile(f + "/aes.keyinfo", "k.key\n" + f + "/aes/k.key\n");
  ready_ = Make("ts", with(hls, {f + kHlsTs})) &&
           Make("aes", with(hls, {"-hls_key_info_file", f + "/aes.keyinfo", f + kHlsAes})) &&
           Make("rot", with(hls, {"-hls_segment_filename", f + "/rot/p%d.ts", f + "/rot/plain.m3u8"})) &&
           EncryptRotating() && Make("fmp4", with(hls, {"-hls_segment_type", "fmp4", f + kHlsFmp4})) &&
           Make("fmp4one", with(hls, {"-hls_segment_type", "fmp4", "-hls_flags", "single_file", f + kHlsFmp4Ranges})) &&
           Make("tsone", with(hls, {"-hls_flags", "single_file", f + kHlsTsRanges})) &&
           Make("master", {"-map", "0:v", "-map", "0:a", "-c", "copy", "-f", "hls", "-hls_time", "0.5",
                           "-hls_list_size", "0", "-var_stream_map", "v:0,agroup:aud a:0,agroup:aud", "-master_pl_name",
                           "master.m3u8", "-hls_segment_filename", f + "/master/s%v_%d.ts", f + "/master/p%v.m3u8"}) &&
           Make("dash", with(dash, {f + kDashTemplate})) &&
           Make("dashlist", with(dash, {"-single_file", "1", f + kDashList})) &&
           Make("dashfiles", with(dash, {"-single_file", "1", f + "/dashfiles/made.mpd"}));
  if (!ready_) return;
  fs::rename(f + "/dashfiles/made-stream0.mp4", f + "/dashfiles/m-stream0.mp4");
  fs::rename(f + "/dashfiles/made-stream1.mp4", f + "/dashfiles/m-stream1.mp4");
  fs::remove(f + "/dashfiles/made.mpd");
  WriteFile(f + kDashFiles, kFilesManifest);
  server_ = std::make_unique<FileServer>();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string().substr(folder_.size());
    ServedFile file;
    file.body = ReadFile(entry.path());
    file.contentType = ContentType(path);
    server_->Add(path, std::move(file));
  }
}

StreamSite::~StreamSite() {
  server_.reset();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string StreamSite::Address(std::string_view path) const { return server_->base() + std::string(path); }

std::string StreamSite::File(std::string_view path) const { return ReadFile(folder_ + std::string(path)); }

bool StreamSite::Make(const std::string& name, std::vector<std::string> arguments) {
  fs::create_directories(folder_ + "/" + name);
  arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y", "-i", folder_ + kSource});
  const ToolRun run = RunTool(arguments);
  if (run.exitCode != 0) error_ = "ffmpeg could not make " + name + ": " + run.err;
  return run.exitCode == 0;
}

// Encrypts every segment of rot/plain.m3u8 with AES-128 (IV: the media
// sequence number, from 5 on), the key changing half way and the last
// segment carrying an IV in its tag, into rot/index.m3u8; the plain segments
// joined go to rot/whole.ts.
bool StreamSite::EncryptRotating() {
  const fs::path folder = folder_ + "/rot";
  const std::string keys[2] = {std::string("0123456789abcdef"), std::string("fedcba9876543210")};
  WriteFile(folder / "k0.key", keys[0]);
  WriteFile(folder / "k1.key", keys[1]);
  std::istringstream lines(ReadFile(folder / "plain.m3u8"));
  std::vector<std::string> segments;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') segments.push_back(line);
  }
  std::string whole;
  for (const std::string& segment : segments) whole += ReadFile(folder / segment);
  WriteFile(folder / "whole.ts", whole);
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:5\n";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t key = i < segments.size() / 2 ? 0 : 1;
    const bool last = i + 1 == segments.size();
    char iv[33];
    std::snprintf(iv, sizeof iv, "%032zx", last ? std::size_t{0xabc} : 5 + i);
    if (i == 0 || i == segments.size() / 2 || last) {
      playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"k";
      playlist += std::to_string(key);
      playlist += ".key\"";
      if (last) {
        playlist += ",IV=0x";
        playlist += iv;
      }
      playlist += "\n";
    }
    std::string out = "e";
    out += std::to_string(i);
    out += ".ts";
    const ToolRun run = RunTool({"openssl", "enc", "-aes-128-cbc", "-K", Hex(keys[key]), "-iv", iv, "-in",
                                 (folder / segments[i]).string(), "-out", (folder / out).string()});
    if (run.exitCode != 0) {
      error_ = "openssl could not encrypt a segment: " + run.err;
      return false;
    }
    playlist += "#EXTINF:0.5,\n" + out + "\n";
  }
  WriteFile(folder / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
  return true;
}
