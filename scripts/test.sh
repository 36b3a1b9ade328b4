#!/usr/bin/env bash
# Installs what is needed, builds Polvane and runs every test: the plain build,
# its Debian package (built, checked with lintian, installed and removed), the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
fuzz_seconds="${POLVANE_FUZZ_SECONDS:-10}"

echo "== plain build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j 2

echo "== Debian package"
bash packaging/package_test.sh build

echo "== sanitizer build"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DPOLVANE_SANITIZE=ON -DPOLVANE_BENCH=OFF
# The browser engine's own library deletes some objects through a base of
# another size; that check is off, everything else stays on.
ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j 2

echo "== fuzzing, ${fuzz_seconds} s a target"
bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DPOLVANE_SANITIZE=ON -DPOLVANE_FUZZ=ON -DPOLVANE_BENCH=OFF -DPOLVANE_GUI=OFF -DPOLVANE_TESTS=OFF
for seeds in fuzz/seeds/*/; do
  target="$(basename "$seeds")"
  corpus="build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  log="build-fuzz/$target.log"
  echo "-- $target"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -max_len=65536 -rss_limit_mb=4096 \
      -timeout=10 -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 40 "$log"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log"
done
echo "all test stages passed"
