#!/usr/bin/env bash
# Compares `polvane-links --download` on a stream with `yt-dlp -N 4` and with
# `ffmpeg -i ADDRESS -c copy`, on a loopback server that throttles each
# connection. Not a test: it prints wall times, ratios, peak memory, bytes
# fetched and the videos' durations.
#
#   bash bench/stream_bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default build) must hold app/polvane-links and
# bench/stream_bench_server; WORK_DIR (default a fresh directory in $TMPDIR)
# receives the streams (made once, about 140 MiB, kept between runs when
# given) and the downloads.
#
# Cases: an HLS stream of 60 four-second MPEG-TS segments (about 70 MB), and
# the same recording as DASH with picture and sound apart, 4 connections each
# throttled to 2 MiB/s.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/polvane-stream-bench-XXXXXX")}"
links="$(realpath "$build/app/polvane-links")"
server="$(realpath "$build/bench/stream_bench_server")"
mib=$((1 << 20))
rate=$((2 * mib))

for tool in yt-dlp ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "stream_bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$work"
work="$(realpath "$work")"

# The recording: 240 s of a moving picture (noise keeps it from compressing
# away) at a constant 2.2 Mbit/s and a tone, then cut as HLS and as DASH.
if [ ! -f "$work/media/hls/index.m3u8" ] || [ ! -f "$work/media/dash/manifest.mpd" ]; then
  echo "stream_bench: making the streams (once)" >&2
  rm -rf "$work/media"
  mkdir -p "$work/media/hls" "$work/media/dash"
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25,noise=alls=12:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 240 \
    -c:v libx264 -preset ultrafast -g 100 -keyint_min 100 -sc_threshold 0 \
    -b:v 2200k -minrate 2200k -maxrate 2200k -bufsize 2200k -x264-params nal-hrd=cbr \
    -c:a aac -b:a 128k "$work/media/source.mp4"
  (cd "$work/media/hls" && ffmpeg -v error -y -i ../source.mp4 -c copy -f hls -hls_time 4 \
    -hls_playlist_type vod -hls_segment_filename 's%d.ts' index.m3u8)
  (cd "$work/media/dash" && ffmpeg -v error -y -i ../source.mp4 -map 0:v -map 0:a -c copy -f dash \
    -seg_duration 4 -adaptation_sets "id=0,streams=v id=1,streams=a" manifest.mpd)
fi

# Starts the server; sets files_port and service_port. It ends when its input closes.
coproc SERVER { "$server" "$work/media" "$rate"; }
read -r files_port service_port <&"${SERVER[0]}"
stop_server() {
  exec {SERVER[1]}>&-
  wait "$SERVER_PID" 2>/dev/null || true
}
trap stop_server EXIT

served() { curl -s "http://127.0.0.1:$service_port/bytes"; }

# Runs a command in a fresh folder DIR, prints "SECONDS PEAK_KIB BYTES".
measure() {
  local name="$1" dir="$2"
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir"
  local report="$work/time.txt" before after start end
  before=$(served)
  start=$(date +%s.%N)
  (cd "$dir" && /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt") || {
    echo "stream_bench: $name failed:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  after=$(served)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}')" \
    "$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")" "$((after - before))"
}

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
field() { echo "$1" | cut -d' ' -f"$2"; }
only() { find "$1" -maxdepth 1 -type f ! -name '*.part*' | head -n 1; }
# The frame checksums of a file's pictures, then its sounds, without times.
frames() {
  ffmpeg -v error -i "$1" -map 0:v -map 0:a -fps_mode passthrough -f framemd5 - | grep -v '^#' | cut -d, -f1,6 |
    sort -s -t, -k1,1n
}

report() {
  local name="$1" result="$2" size="$3"
  printf '  %-22s %7.2f s  peak %7d KiB  fetched %6.1f MiB (%s x the stream)\n' "$name" "$(field "$result" 1)" \
    "$(field "$result" 2)" "$(awk -v b="$(field "$result" 3)" -v m="$mib" 'BEGIN {print b / m}')" \
    "$(ratio "$(field "$result" 3)" "$size")"
}

hls_size=$(du -cb "$work"/media/hls/*.ts | tail -n 1 | cut -f1)
dash_size=$(du -cb "$work"/media/dash/*.m4s | tail -n 1 | cut -f1)
hls="http://127.0.0.1:$files_port/hls/index.m3u8"
dash="http://127.0.0.1:$files_port/dash/manifest.mpd"
service="http://127.0.0.1:$service_port"

echo "== HLS: 60 segments of 4 s, $(awk -v b="$hls_size" -v m="$mib" 'BEGIN {printf "%.1f", b / m}') MiB, 2 MiB/s per connection"
polvane=$(measure polvane "$work/polvane" "$links" --service "$service" --download . hls)
ytdlp=$(measure yt-dlp "$work/ytdlp" yt-dlp --no-config --no-cache-dir -q -N 4 -o 'video.%(ext)s' "$hls")
ffcopy=$(measure ffmpeg "$work/ffmpeg" ffmpeg -v error -i "$hls" -c copy video.mp4)
report "polvane-links" "$polvane" "$hls_size"
report "yt-dlp -N 4" "$ytdlp" "$hls_size"
report "ffmpeg -c copy" "$ffcopy" "$hls_size"
printf '  polvane / yt-dlp = %s (goal <= 1.1), ffmpeg / polvane = %s (goal >= 1.5)\n' \
  "$(ratio "$(field "$polvane" 1)" "$(field "$ytdlp" 1)")" "$(ratio "$(field "$ffcopy" 1)" "$(field "$polvane" 1)")"
printf '  duration: polvane %s s (%s), yt-dlp %s s, ffmpeg %s s, the source %s s\n' \
  "$(duration "$(only "$work/polvane")")" "$(basename "$(only "$work/polvane")")" "$(duration "$(only "$work/ytdlp")")" \
  "$(duration "$work/ffmpeg/video.mp4")" "$(duration "$work/media/source.mp4")"

echo "== DASH, picture and sound apart: $(awk -v b="$dash_size" -v m="$mib" 'BEGIN {printf "%.1f", b / m}') MiB, 2 MiB/s per connection"
polvane=$(measure polvane "$work/polvane" "$links" --service "$service" --download . dash)
ytdlp=$(measure yt-dlp "$work/ytdlp" yt-dlp --no-config --no-cache-dir -q -N 4 -o 'video.%(ext)s' "$dash")
report "polvane-links" "$polvane" "$dash_size"
report "yt-dlp -N 4 (+ ffmpeg)" "$ytdlp" "$dash_size"
printf '  polvane / yt-dlp = %s (goal <= 1.1)\n' "$(ratio "$(field "$polvane" 1)" "$(field "$ytdlp" 1)")"
if cmp -s <(frames "$(only "$work/polvane")") <(frames "$(only "$work/ytdlp")"); then
  echo "  frames: polvane's video shows and plays every frame of yt-dlp's"
else
  echo "  frames: polvane's video differs from yt-dlp's"
fi
printf '  duration: polvane %s s, yt-dlp %s s\n' "$(duration "$(only "$work/polvane")")" "$(duration "$(only "$work/ytdlp")")"
rm -rf "$work/polvane" "$work/ytdlp" "$work/ffmpeg" "$work/time.txt" "$work/stderr.txt"
