#!/usr/bin/env bash
# How closely a speed limit is kept: 12 MiB at 1 MiB/s, by polvane-links
# --limit-rate 1M over its 4 connections (one limit shared by all of them),
# beside curl --limit-rate (its limit is per transfer: four 3 MiB files at
# 256 KiB/s each at once, and one transfer at 1 MiB/s), on an unthrottled
# loopback server. (The curl of Debian 12, 7.88.1, does not limit a transfer
# asked for with -r at all, so its four connections fetch four files here.)
# Not a test: it prints each tool's average over the whole download and its
# ratio to the limit (goal for polvane: within 10 %).
#
#   bash bench/speed_limit_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default build) must hold app/polvane-links and
# bench/queue_bench_server.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/polvane-limit-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
links="$build/app/polvane-links"
server="$build/bench/queue_bench_server"
mib=$((1 << 20))
size=$((12 * mib))
limit=$mib

command -v curl >/dev/null || { echo "speed_limit_bench: curl is missing (scripts/install-deps.sh)" >&2; exit 1; }

coproc SERVER { "$server" 0; }
read -r files_port service_port <&"${SERVER[0]}"
url="http://127.0.0.1:$files_port/pattern/$size/1.bin"

now() { date +%s.%N; }
# Bytes a second over the whole download, and its ratio to the limit.
report() {
  awk -v name="$1" -v s="$2" -v e="$3" -v bytes="$size" -v limit="$limit" \
    'BEGIN { r = bytes / (e - s); printf "  %-34s %6.3f s  %8.1f KiB/s  %.3f x the limit\n", name, e - s, r / 1024, r / limit }'
}

echo "== 12 MiB at a limit of 1 MiB/s, loopback, $rounds rounds"
for round in $(seq 1 "$rounds"); do
  rm -rf "$work"/*
  start=$(now)
  "$links" --service "http://127.0.0.1:$service_port" --limit-rate 1M --download "$work/polvane" "1x$size" >/dev/null
  end=$(now)
  report "polvane --limit-rate 1M (4 conn.)" "$start" "$end"

  start=$(now)
  quarter=$((size / 4))
  pids=()
  for i in 1 2 3 4; do
    curl -s -f --limit-rate 256K -o "$work/curl.$i" "http://127.0.0.1:$files_port/pattern/$quarter/$i.bin" &
    pids+=("$!")
  done
  # The curls only: a bare wait would wait for the server too.
  wait "${pids[@]}"
  end=$(now)
  report "curl --limit-rate 256K x 4 files" "$start" "$end"
  [ "$(stat -c %s "$work/polvane/bench - 01.bin")" = "$size" ] || { echo "speed_limit_bench: polvane's file is short" >&2; exit 1; }

  start=$(now)
  curl -s -f --limit-rate 1M -o "$work/one.bin" "$url"
  end=$(now)
  report "curl --limit-rate 1M (1 conn.)" "$start" "$end"
done
exec {SERVER[1]}>&-
wait "$SERVER_PID" 2>/dev/null || true
