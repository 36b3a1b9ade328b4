#!/usr/bin/env bash
# Starts the real program on a virtual X display with a release mirror on
# loopback (a stand-in extractor release made here: a Python zipapp and its
# SHA2-256SUMS), chooses "更新解析器" from the list's right-click menu, and
# expects the box that ends the update to name the new version, the copy to be
# installed in the user's data folder, and the program's own service to run it
# at the next analysis (the caption becomes the title the new copy gives).
# Usage: update_extractor_test.sh PATH_TO_POLVANE [SCREENSHOT.png]
set -u
program="$1"
screenshot="${2:-}"
service_port=47615
test_name="update extractor"
. "$(dirname "$0")/virtual_display.sh"
if (exec 3<>"/dev/tcp/127.0.0.1/$service_port") 2>/dev/null; then
  fail "something already listens on 127.0.0.1:$service_port; this test needs that port free"
fi

# The release: prints its version, and for -J a video titled "Fresh extractor".
mkdir -p "$workdir/release/source" "$workdir/mirror"
cat >"$workdir/release/source/__main__.py" <<'PY'
import json, sys
if "--version" in sys.argv:
    print("2099.01.01")
elif "-J" in sys.argv:
    print(json.dumps({"title": "Fresh extractor", "url": "http://127.0.0.1:9/video.mp4"}))
else:
    sys.exit("ERROR: nothing to do")
PY
/usr/bin/python3 -m zipapp "$workdir/release/source" -o "$workdir/mirror/yt-dlp" -p /usr/bin/python3 ||
  fail "python3 could not make the release"
(cd "$workdir/mirror" && sha256sum yt-dlp >SHA2-256SUMS)
site_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$site_port" --bind 127.0.0.1 --directory "$workdir/mirror" >"$workdir/mirror.log" 2>&1 &
site_pid=$!

start_display
export POLVANE_UPDATE_SOURCE="http://127.0.0.1:$site_port/"
"$program" >"$workdir/program.log" 2>&1 &
program_pid=$!

wait_for_window "Polvane,    Merrowin" || fail "no main window appeared"
main_window="$window"
service_pid=$(pgrep -P "$program_pid" -x polvane-service)
[ -n "$service_pid" ] || fail "the program did not start polvane-service"
xdotool windowactivate --sync "$main_window" 2>/dev/null
sleep 0.5
# The list's right-click menu; "更新解析器" comes before "监视剪贴板", the
# three login entries and "设置…", the last.
xdotool mousemove --window "$main_window" 500 150 click 3
sleep 0.5
xdotool key Up Up Up Up Up Up Return

wait_for_window "更新解析器" || fail "no box titled 更新解析器 appeared; windows: $(wmctrl -l)"
box="$window"
for _ in $(seq 100); do
  [ -L "$workdir/data/polvane/extractor/yt-dlp" ] && break
  sleep 0.1
done
sleep 0.5
if [ -n "$screenshot" ]; then
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1024x600 -i "$DISPLAY" -frames:v 1 "$screenshot" ||
    echo "$test_name: no screenshot taken"
fi
version=$("$workdir/data/polvane/extractor/yt-dlp" --version 2>&1)
[ "$version" = "2099.01.01" ] || fail "the installed copy says '$version', not 2099.01.01"
grep -q "GET /SHA2-256SUMS" "$workdir/mirror.log" || fail "the mirror was not asked for SHA2-256SUMS"
xdotool windowactivate --sync "$box" 2>/dev/null
xdotool key Return
for _ in $(seq 50); do xdotool search --name "^更新解析器\$" >/dev/null 2>&1 || break; sleep 0.1; done

# The service the program started takes the new copy at the next analysis.
xdotool windowactivate --sync "$main_window" 2>/dev/null
sleep 0.3
xdotool mousemove --window "$main_window" 400 40 click 1   # the address box
xdotool type --delay 10 "https://video.example/watch?v=1"
xdotool mousemove --window "$main_window" 770 40 click 1   # "分析"
found=""
for _ in $(seq 300); do
  if wmctrl -l 2>/dev/null | grep -qF "Fresh extractor"; then found=yes; break; fi
  sleep 0.1
done
[ -n "$found" ] || fail "the caption did not become the new copy's title; windows: $(wmctrl -l)"

window="$main_window"
close_and_wait || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "update extractor: the menu's update installed 2099.01.01 and the next analysis ran it"
