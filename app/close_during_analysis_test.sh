#!/usr/bin/env bash
# Starts the real program on a virtual X display against a service that never
# answers, presses "分析", closes the window while the analysis waits and
# expects the process to be gone within a second, with exit code 0.
# Usage: close_during_analysis_test.sh PATH_TO_POLVANE
set -u
program="$1"
test_name="close during analysis"
. "$(dirname "$0")/virtual_display.sh"

# A service that takes every connection and never answers.
python3 -u -c '
import socket
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1])
held = []
while True:
    connection, _ = listener.accept()
    held.append(connection)
    print("asked", flush=True)
' >"$workdir/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do [ -s "$workdir/service.log" ] && break; sleep 0.1; done
service_port=$(head -n 1 "$workdir/service.log")

start_display
"$program" --service "http://127.0.0.1:$service_port" >"$workdir/program.log" 2>&1 &
program_pid=$!
wait_for_window "Polvane,    Merrowin" || fail "no main window appeared"
xdotool windowactivate --sync "$window" 2>/dev/null
sleep 0.5
xdotool mousemove --window "$window" 400 40 click 1   # the address box
xdotool type --delay 10 "http://v/1"
xdotool mousemove --window "$window" 770 40 click 1   # "分析"
for _ in $(seq 100); do grep -q asked "$workdir/service.log" && break; sleep 0.05; done
grep -q asked "$workdir/service.log" || fail "the service was never asked"
sleep 0.5

wmctrl -ic "$window"
closed=$(date +%s%N)
while kill -0 "$program_pid" 2>/dev/null; do
  [ $(( ($(date +%s%N) - closed) / 1000000 )) -gt 5000 ] && fail "the program was still there 5 s after the close"
  sleep 0.02
done
ended_ms=$(( ($(date +%s%N) - closed) / 1000000 ))
wait "$program_pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$ended_ms" -le 1000 ] || fail "the program ended ${ended_ms} ms after the close, not within 1 s"
echo "close during analysis: the program ended ${ended_ms} ms after the close, exit code 0"
