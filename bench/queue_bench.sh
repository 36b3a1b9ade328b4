#!/usr/bin/env bash
# Compares `polvane-links --download` with aria2c and with curl fetching one
# file after another, on a loopback server that throttles each connection.
# Not a test: it prints wall times, ratios and peak memory.
#
#   bash bench/queue_bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default build) must hold app/polvane-links and
# bench/queue_bench_server; WORK_DIR (default a fresh directory in $TMPDIR)
# receives the files, up to about 2.5 GiB at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/polvane-queue-bench-XXXXXX")}"
links="$build/app/polvane-links"
server="$build/bench/queue_bench_server"
mib=$((1 << 20))
rate=$((4 * mib))

for tool in aria2c curl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "queue_bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# Starts a server at `rate` bytes a second per connection (0: unthrottled);
# sets files_port and service_port. The server ends when its input closes.
start_server() {
  coproc SERVER { "$server" "$1"; }
  read -r files_port service_port <&"${SERVER[0]}"
}
stop_server() {
  exec {SERVER[1]}>&-
  wait "$SERVER_PID" 2>/dev/null || true
}

# Runs a command, prints "NAME SECONDS PEAK_KIB".
measure() {
  local name="$1"
  shift
  local report="$work/time.txt"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "queue_bench: $name failed:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  end=$(date +%s.%N)
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  echo "$name $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $peak"
}

# curl fetching the addresses one after another into DIR/1.bin, DIR/2.bin, ...
curl_each=(bash -c 'dir="$1"; shift; mkdir -p "$dir"; i=0; for url in "$@"; do i=$((i + 1)); curl -s -f -o "$dir/$i.bin" "$url" || exit 1; done' curl_each)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# One case: COUNT files of SIZE bytes; ARIA2 options for aria2c.
run_case() {
  local title="$1" count="$2" size="$3"
  shift 3
  local urls=()
  for i in $(seq 1 "$count"); do urls+=("http://127.0.0.1:$files_port/pattern/$size/$i.bin"); done
  printf '%s\n' "${urls[@]}" > "$work/urls.txt"
  rm -rf "$work/polvane" "$work/aria2" "$work/curl"
  local polvane aria2 curl
  polvane=$(measure polvane "$links" --service "http://127.0.0.1:$service_port" --download "$work/polvane" "${count}x${size}")
  if [ "$#" -gt 0 ]; then
    aria2=$(measure aria2c aria2c --no-conf=true -q --allow-overwrite=true --auto-file-renaming=false \
      -d "$work/aria2" -i "$work/urls.txt" "$@")
  fi
  curl=$(measure curl "${curl_each[@]}" "$work/curl" "${urls[@]}")
  # Every file arrived byte for byte.
  local i=0
  for url in "${urls[@]}"; do
    i=$((i + 1))
    cmp -s "$work/polvane/bench - $(printf %02d "$i").bin" "$work/curl/$i.bin" || { echo "queue_bench: file $i differs" >&2; exit 1; }
  done
  echo "== $title"
  local p a c
  p=$(echo "$polvane" | cut -d' ' -f2)
  c=$(echo "$curl" | cut -d' ' -f2)
  printf '  polvane %6.2f s  peak %6d KiB\n' "$p" "$(echo "$polvane" | cut -d' ' -f3)"
  if [ -n "${aria2:-}" ]; then
    a=$(echo "$aria2" | cut -d' ' -f2)
    printf '  aria2c  %6.2f s  peak %6d KiB   polvane/aria2c = %s (goal <= 1.1)\n' "$a" "$(echo "$aria2" | cut -d' ' -f3)" "$(ratio "$p" "$a")"
  fi
  printf '  curl    %6.2f s  peak %6d KiB   curl/polvane = %s, polvane/curl = %s\n' "$c" "$(echo "$curl" | cut -d' ' -f3)" "$(ratio "$c" "$p")" "$(ratio "$p" "$c")"
  rm -rf "$work/polvane" "$work/aria2" "$work/curl"
}

start_server "$rate"
run_case "8 files of 16 MiB, 4 MiB/s per connection, 4 connections (aria2c -j4)" 8 $((16 * mib)) -j4
run_case "1 file of 64 MiB, 4 MiB/s per connection, 4 connections (aria2c -x4 -s4 -k1M)" 1 $((64 * mib)) -x4 -s4 -k1M
stop_server

start_server 0
run_case "1 file of 1 GiB, unthrottled (goal: polvane <= 1.1 x curl, peak < 64 MiB)" 1 $((1024 * mib))
stop_server
rmdir "$work" 2>/dev/null || true
