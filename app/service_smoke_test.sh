#!/usr/bin/env bash
# Starts the real program on a virtual X display with nothing else started by
# hand, types the address of a video page served on loopback, presses "分析"
# and expects the video's title in the caption: the program has started its
# own parsing service and the service has found the video. Closes the program
# and expects its service to end with it.
# Usage: service_smoke_test.sh PATH_TO_POLVANE [SCREENSHOT.png]
set -u
program="$1"
screenshot="${2:-}"
test_name="service smoke"
. "$(dirname "$0")/virtual_display.sh"

mkdir -p "$workdir/site"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -f lavfi \
  -i sine=duration=2 -c:v libx264 -c:a aac -shortest "$workdir/site/clip.mp4" || fail "ffmpeg failed"
echo '<html><head><title>Smoke clip</title></head><body><video src="clip.mp4"></video></body></html>' \
  >"$workdir/site/page.html"
site_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$site_port" --bind 127.0.0.1 --directory "$workdir/site" >/dev/null 2>&1 &
site_pid=$!

start_display
"$program" >"$workdir/program.log" 2>&1 &
program_pid=$!

title="Polvane,    Merrowin"
wait_for_window "$title" || fail "no window titled '$title' appeared"
service_pid=$(pgrep -P "$program_pid" -x polvane-service)
[ -n "$service_pid" ] || fail "the program did not start polvane-service"

address="http://127.0.0.1:$site_port/page.html"
xdotool windowactivate --sync "$window" 2>/dev/null
sleep 0.5
xdotool mousemove --window "$window" 400 40 click 1   # the address box
xdotool type --delay 10 "$address"
xdotool mousemove --window "$window" 770 40 click 1   # "分析"

found=""
for _ in $(seq 300); do
  if wmctrl -l 2>/dev/null | grep -qF "Smoke clip"; then found=yes; break; fi
  sleep 0.1
done
[ -n "$found" ] || fail "the caption did not become the video's title; windows: $(wmctrl -l)"
sleep 0.5
if [ -n "$screenshot" ]; then import -window root "$screenshot" 2>/dev/null; fi

close_and_wait || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
for _ in $(seq 100); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$service_pid" 2>/dev/null && fail "the service did not end with the program"
echo "service smoke: caption shows the video's title, program and service ended"
