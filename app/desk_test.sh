#!/usr/bin/env bash
# The real program on a virtual X display, used as a person uses it, against a
# stand-in service and file server on loopback (desk_test_servers.py) and a
# stand-in xdg-open on PATH that notes what it was asked to open:
#  - Enter in the address box analyses; "全部下载" downloads into a folder
#    typed in the folder dialog; one file arrives, the other fails half way;
#  - the queue window's "打开", a double-click and "打开所在文件夹" go to
#    xdg-open; "重试" fetches the failed file's rest with Range;
#  - "监视剪贴板", turned on in the list's menu, analyses an address that
#    another program copied, once;
#  - an address dragged from another program and dropped on the window is
#    analysed;
#  - after a restart the box's drop-down offers the analysed addresses, the
#    clipboard watch is still on and the folder dialog offers the folder;
#  - each end of the queue reaches a stand-in notification service
#    (notification_service.py) on a private session bus.
# Usage: desk_test.sh PATH_TO_POLVANE PATH_TO_DRAG_SOURCE [SCREENSHOT_FOLDER]
set -u
program="$1"
drag_source="$2"
shots="${3:-}"
test_name="desk"
# The whole test runs on a private session bus of its own.
if [ -z "${POLVANE_DESK_BUS:-}" ]; then exec env POLVANE_DESK_BUS=1 dbus-run-session -- "$0" "$@"; fi
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_display.sh"
clipboard_pid=""
drag_pid=""
notices_pid=""
trap 'kill $clipboard_pid $drag_pid $notices_pid 2>/dev/null; cleanup' EXIT

asked() { grep -qxF "asked $1" "$workdir/service.log" 2>/dev/null; }
asked_count() { grep -cxF "asked $1" "$workdir/service.log" 2>/dev/null; }
asked_times() { [ "$(asked_count "$1")" -eq "$2" ]; }
# True when FILE holds at least N lines matching the pattern: lines_at_least PATTERN FILE N.
lines_at_least() { [ "$(grep -c "$1" "$2" 2>/dev/null)" -ge "$3" ]; }
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
# The address Qt hands to xdg-open for a path.
file_url() { python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$1"; }
# True when the stand-in notification service noted a notice with this summary and body.
noticed() { grep -qF "\"summary\": \"$1\", \"body\": \"$2\"" "$workdir/notices.jsonl" 2>/dev/null; }
notification_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true"
}
# Puts a text on the clipboard as another program does, keeping it there.
copy_elsewhere() {
  [ -n "$clipboard_pid" ] && kill "$clipboard_pid" 2>/dev/null
  printf '%s' "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  clipboard_pid=$!
  wait_until clipboard_holds "$1" || fail "xclip did not take the clipboard for $1"
}

[ -n "$shots" ] && mkdir -p "$shots"
mkdir -p "$workdir/bin" "$workdir/downloads"
cat >"$workdir/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$workdir/opened.log"
STANDIN
chmod +x "$workdir/bin/xdg-open"
export PATH="$workdir/bin:$PATH"
head -c 300000 /dev/urandom >"$workdir/good.mp4"
head -c 400000 /dev/urandom >"$workdir/flaky.mp4"
python3 "$here/desk_test_servers.py" "$workdir" >"$workdir/servers.out" 2>"$workdir/servers.err" &
site_pid=$!
wait_until test -s "$workdir/servers.out" || fail "the stand-in servers did not start"
read -r service_port file_port <"$workdir/servers.out"
/usr/bin/python3 "$here/queue_window/notification_service.py" "$workdir/notices.jsonl" >"$workdir/notices.log" 2>&1 &
notices_pid=$!
wait_until notification_service_up || fail "the stand-in notification service did not start"

start_display
# No desktop environment: Qt opens files with xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
start_program --service "http://127.0.0.1:$service_port"

# Enter in the box analyses.
xdotool mousemove --window "$main" 400 40 click 1
xdotool type --delay 10 "http://v.example/typed"
xdotool key Return
wait_until asked "http://v.example/typed" || fail "Enter did not analyse"
wait_until xdotool search --name "^Desk clip$" >/dev/null || fail "the rows did not arrive"

# "全部下载" (the fourth entry) into a folder typed in the dialog.
list_menu Down Down Down Down Return
wait_for_window "下载到" || fail "no folder dialog"
dialog="$window"
sleep 0.5
xdotool type --delay 10 "$workdir/downloads"
xdotool key Return
wait_for_window "下载队列.*" || fail "no queue window"
queue="$window"
good="$workdir/downloads/Desk clip - 01.mp4"
flaky="$workdir/downloads/Desk clip - 02.mp4"
wait_until test -f "$good" || fail "the first file did not arrive"
cmp -s "$good" "$workdir/good.mp4" || fail "the first file differs"
wait_until grep -q "get /flaky.mp4 bytes=" "$workdir/files.log" || fail "the broken file was not asked again"
wait_until test -f "$flaky.part.ranges" || fail "the broken file left no note"
wait_until noticed "下载结束，有失败" "完成 1 个，失败 1 个，取消 0 个\\n文件夹：$workdir/downloads" ||
  fail "the desktop was not told of the failure: $(cat "$workdir/notices.jsonl" 2>&1)"
xdotool windowactivate --sync "$queue" 2>/dev/null
sleep 0.5
shot queue-failed

# The queue window's rows: the first at y 40, the second at y 62.
xdotool mousemove --window "$queue" 150 40 click 3
sleep 0.5
shot queue-menu
xdotool key --delay 80 Down Return                      # 打开
good_url="$(file_url "$good")"
wait_until grep -qxF "$good_url" "$workdir/opened.log" || fail "打开 did not reach xdg-open: $(cat "$workdir/opened.log" 2>&1)"
xdotool mousemove --window "$queue" 150 40 click --repeat 2 --delay 80 1  # a double-click
wait_until lines_at_least "^$good_url\$" "$workdir/opened.log" 2 || fail "a double-click did not open"
xdotool mousemove --window "$queue" 150 40 click 3
sleep 0.5
xdotool key --delay 80 Down Down Return                 # 打开所在文件夹
wait_until grep -qxF "$(file_url "$workdir/downloads/")" "$workdir/opened.log" ||
  fail "打开所在文件夹 did not reach xdg-open: $(cat "$workdir/opened.log")"

# "重试" on the failed file: the first entry it may take is 打开所在文件夹.
touch "$workdir/flaky.ok"
xdotool mousemove --window "$queue" 150 62 click 3
sleep 0.5
xdotool key --delay 80 Down Down Return                 # 重试
wait_until test -f "$flaky" || fail "重试 did not fetch the failed file"
cmp -s "$flaky" "$workdir/flaky.mp4" || fail "the retried file differs"
grep -E "get /flaky.mp4 bytes=[1-9][0-9]*-" "$workdir/files.log" | tail -n 1 | grep -q . ||
  fail "重试 fetched the file anew, not its rest"
wait_until noticed "下载完成" "完成 2 个，失败 0 个，取消 0 个\\n文件夹：$workdir/downloads" ||
  fail "the desktop was not told the retried queue finished: $(cat "$workdir/notices.jsonl" 2>&1)"
sleep 0.5
shot queue-retried

# "监视剪贴板" (fifth from the end, before the login entries and "设置…") on;
# a copied address is analysed once.
list_menu Up Up Up Up Up Return
copy_elsewhere "http://v.example/copied"
wait_until asked "http://v.example/copied" || fail "the clipboard watch did not analyse a copied address"
xdotool mousemove --window "$main" 400 40 click 1
xdotool key ctrl+a
xdotool type --delay 10 "http://v.example/other"
copy_elsewhere "http://v.example/copied"
copy_elsewhere "http://v.example/copied-2"
wait_until asked "http://v.example/copied-2" || fail "the clipboard watch missed a second address"
[ "$(asked_count "http://v.example/copied")" -eq 1 ] || fail "the same copied address was analysed twice"

# An address dragged from another program and dropped on the window.
"$drag_source" "http://v.example/dropped" >"$workdir/drag.log" 2>&1 &
drag_pid=$!
wait_for_window "drag source" || fail "the drag source did not appear"
source_window="$window"
sleep 0.5
xdotool mousemove --window "$source_window" 60 30
sleep 0.3
xdotool mousedown 1
sleep 0.5
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$main" $((200 + step * 50)) 120
  sleep 0.2
done
sleep 0.5
shot drag-over
xdotool mouseup 1
wait_until grep -qx dropped "$workdir/drag.log" || fail "the window refused the dropped address: $(cat "$workdir/drag.log")"
wait_until asked "http://v.example/dropped" || fail "the dropped address was not analysed"
sleep 0.5
shot dropped

window="$main"
close_and_wait || fail "the program did not end"
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "^downloadFolder=$workdir/downloads" "$HOME/.config/polvane/polvane.conf" || fail "the folder was not kept"

# After a restart: the history in the drop-down (the newest first).
start_program --service "http://127.0.0.1:$service_port"
xdotool mousemove --window "$main" 400 40 click 1
xdotool key alt+Down
sleep 0.5
shot history
xdotool key --delay 80 Down Return
xdotool key Return
wait_until asked_times "http://v.example/dropped" 2 || fail "the history did not offer the last address"
# The clipboard watch is still on.
copy_elsewhere "http://v.example/after-restart"
wait_until asked "http://v.example/after-restart" || fail "the clipboard watch was not kept"
wait_until xdotool search --name "^Desk clip$" >/dev/null || fail "the rows did not arrive"
# The folder dialog starts in the folder chosen before: Return takes it.
list_menu Down Down Down Down Return
wait_for_window "下载到" || fail "no folder dialog after the restart"
sleep 0.5
shot folder-offered
xdotool key Return
wait_for_window "下载队列.*" || fail "no queue window after the restart"
wait_until lines_at_least "get /good.mp4" "$workdir/files.log" 2 || fail "nothing was downloaded after the restart"
strays=$(find "$HOME" "$(dirname "$program")" -name 'Desk clip*' -not -path "$workdir/downloads/*" 2>/dev/null)
[ -z "$strays" ] || fail "files went elsewhere than the kept folder: $strays"

window="$main"
close_and_wait || fail "the program did not end"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "desk: Enter, the download folder, the queue's 打开/打开所在文件夹/重试, the clipboard watch, a drop and the history across a restart all work"
