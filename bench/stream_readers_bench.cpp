// Reading the playlists and manifests of long streams, and decrypting their
// segments: the work the stream planner and the download queue add to each
// stream.
#include <benchmark/benchmark.h>

#include <string>

#include "streams/aes128_decryptor.h"
#include "streams/dash_manifest.h"
#include "streams/dash_plan.h"
#include "streams/hls_media.h"

namespace {

// A media playlist of `segments` four-second segments under a rotating
// AES-128 key, the way long shows are served.
std::string LongPlaylist(int segments) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:1000\n";
  for (int i = 0; i < segments; ++i) {
    if (i % 100 == 0) playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example/k" + std::to_string(i) + "\"\n";
    playlist += "#EXTINF:4.000,\nhttps://cdn.example/video/1080p/segment-" + std::to_string(i) + ".ts?token=abcdef\n";
  }
  return playlist + "#EXT-X-ENDLIST\n";
}

// A manifest of one hour of two-second segments, five pictures and a sound,
// each by a timeline.
std::string HourManifest() {
  std::string mpd = R"(<MPD type="static" mediaPresentationDuration="PT1H"><Period>)";
  for (const char* set : {"video", "audio"}) {
    mpd += std::string("<AdaptationSet contentType=\"") + set + "\"><SegmentTemplate timescale=\"90000\" " +
           "media=\"$RepresentationID$/$Time$.m4s\" initialization=\"$RepresentationID$/init.mp4\"><SegmentTimeline>";
    for (int i = 0; i < 1800; ++i) mpd += "<S d=\"180000\"/>";
    mpd += "</SegmentTimeline></SegmentTemplate>";
    for (int r = 0; r < (set[0] == 'v' ? 5 : 1); ++r) {
      mpd += "<Representation id=\"" + std::string(set) + std::to_string(r) + "\" bandwidth=\"" +
             std::to_string(1000000 * (r + 1)) + "\" height=\"" + std::to_string(240 * (r + 1)) + "\"/>";
    }
    mpd += "</AdaptationSet>";
  }
  return mpd + "</Period></MPD>";
}

void BM_ReadHlsMedia(benchmark::State& state) {
  const std::string playlist = LongPlaylist(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const StreamPlan plan = ReadHlsMedia(playlist, "https://cdn.example/video/1080p/index.m3u8");
    benchmark::DoNotOptimize(plan.tracks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * playlist.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadHlsMedia)->Arg(60)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlanDashHour(benchmark::State& state) {
  const std::string mpd = HourManifest();
  for (auto _ : state) {
    const DashManifest manifest = ReadDashManifest(mpd, "https://cdn.example/show/manifest.mpd");
    const StreamPlan plan = PlanDash(manifest, ChooseDashTracks(manifest, StreamQuality::kBest));
    benchmark::DoNotOptimize(plan.tracks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mpd.size()));
}
BENCHMARK(BM_PlanDashHour)->Unit(benchmark::kMillisecond);

void BM_DecryptSegment(benchmark::State& state) {
  const std::array<std::uint8_t, 16> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::array<std::uint8_t, 16> iv{};
  // Not a real cipher text: the padding check fails at the end, after every block was decrypted.
  const std::string segment(static_cast<std::size_t>(state.range(0)), '\x5a');
  std::string plain;
  for (auto _ : state) {
    Aes128Decryptor decryptor(key, iv);
    plain.clear();
    decryptor.Update(segment, plain);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}
BENCHMARK(BM_DecryptSegment)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
