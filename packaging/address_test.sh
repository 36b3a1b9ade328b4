#!/usr/bin/env bash
# Starts the real program on a virtual X display as "polvane ADDRESS", against
# a parsing service on loopback, and touches nothing: the address must be
# asked of the service and the rows shown (the caption becomes the page's
# title). Closes it and expects exit code 0.
# Usage: address_test.sh PATH_TO_POLVANE PATH_TO_ADDRESS_TEST_SERVICE [SCREENSHOT.png]
set -u
program="$1"
service="$2"
screenshot="${3:-}"
test_name="address test"
. "$(dirname "$0")/../app/virtual_display.sh"

"$service" >"$workdir/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do [ -s "$workdir/service.log" ] && break; sleep 0.1; done
service_port=$(head -n 1 "$workdir/service.log")
[ -n "$service_port" ] || fail "the test service did not start"

start_display
address="http://video.example/watch?v=42"
"$program" --service "http://127.0.0.1:$service_port" "$address" >"$workdir/program.log" 2>&1 &
program_pid=$!

# The caption is set from the answer when its rows are shown.
wait_for_window "Address test" || fail "no rows shown; windows: $(wmctrl -l); service: $(cat "$workdir/service.log")"
# The queries as the service received them, percent-decoded.
asked() { python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(open(sys.argv[1]).read()))' "$workdir/service.log"; }
for _ in $(seq 50); do asked | grep -qF "kw=$address" && break; sleep 0.1; done
asked | grep -qF "kw=$address" || fail "the service was not asked for $address: $(cat "$workdir/service.log")"
sleep 0.5
if [ -n "$screenshot" ]; then import -window root "$screenshot" 2>/dev/null; fi

close_and_wait || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "address test: rows shown without a click, program ended with 0"
