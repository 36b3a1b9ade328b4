#!/usr/bin/env bash
# The real program on a virtual X display with "设置…": the dialog is filled
# in as a person does it, a bad port is refused with a message, and the
# proxy it keeps (with a login) goes with the analysis to the stand-in
# service and carries the download queue and the browser window to a file
# server whose name only the proxy knows (files.example), and the extractor's
# update to a mirror of such a name, through a loopback proxy that notes each
# request (counting_proxy.py).
# Usage: proxy_desk_test.sh PATH_TO_POLVANE [SCREENSHOT_FOLDER]
set -u
program="$1"
shots="${2:-}"
test_name="proxy desk"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_display.sh"
proxy_pid=""
trap 'kill $proxy_pid 2>/dev/null; cleanup' EXIT

asked() { grep -qxF "asked $1" "$workdir/service.log" 2>/dev/null; }
proxied() { grep -qE "$1" "$workdir/proxy.log" 2>/dev/null; }

[ -n "$shots" ] && mkdir -p "$shots"
mkdir -p "$workdir/downloads"
head -c 700000 /dev/urandom >"$workdir/good.mp4"
head -c 500000 /dev/urandom >"$workdir/flaky.mp4"
touch "$workdir/flaky.ok"
python3 "$here/desk_test_servers.py" "$workdir" files.example >"$workdir/servers.out" 2>"$workdir/servers.err" &
site_pid=$!
wait_until test -s "$workdir/servers.out" || fail "the stand-in servers did not start"
read -r service_port file_port <"$workdir/servers.out"
python3 "$here/counting_proxy.py" "$workdir/proxy.log" "ann:s3cret" >"$workdir/proxy.out" 2>"$workdir/proxy.err" &
proxy_pid=$!
wait_until test -s "$workdir/proxy.out" || fail "the proxy did not start"
read -r proxy_port <"$workdir/proxy.out"

start_display
# Nothing in the environment names a proxy: only "设置…" does. The
# extractor's update asks a mirror that only the proxy can reach too.
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
export POLVANE_UPDATE_SOURCE="http://mirror.example:$file_port/"
start_program --service "http://127.0.0.1:$service_port"

# "设置…", the menu's last entry.
list_menu Up Return
wait_for_window "设置" || fail "no settings dialog"
dialog="$window"
xdotool windowactivate --sync "$dialog" 2>/dev/null
sleep 0.5
shot settings-kept
# The folder, the connections, the speed limit, then an HTTP proxy without a port.
xdotool type --delay 10 "$workdir/downloads"
xdotool key Tab Tab ctrl+a
xdotool type --delay 10 "8"
xdotool key Tab ctrl+a
xdotool type --delay 10 "512"
xdotool key Tab Down Tab
xdotool type --delay 10 "127.0.0.1"
xdotool key Tab Tab
xdotool type --delay 10 "ann"
xdotool key Tab
xdotool type --delay 10 "s3cret"
xdotool key Return
sleep 0.5
shot settings-refused
xdotool search --name "^设置\$" >/dev/null || fail "the dialog closed with no proxy port"
# The port box has the focus now.
xdotool type --delay 10 "$proxy_port"
sleep 0.3
shot settings-filled
xdotool key Return
wait_until sh -c '! xdotool search --name "^设置\$" >/dev/null 2>&1' || fail "the dialog did not close"
conf="$HOME/.config/polvane/polvane.conf"
wait_until grep -q "^port=$proxy_port" "$conf" || fail "the proxy was not kept: $(cat "$conf")"
grep -q "^speedLimitKiB=512" "$conf" || fail "the speed limit was not kept"
grep -q "^connections=8" "$conf" || fail "the connections were not kept"
[ "$(stat -c %a "$conf")" = 600 ] || fail "the settings holding a password are not private"
grep -q "s3cret" "$workdir/program.log" && fail "the password was written to the log"

# An analysis; its rows name files.example, which only the proxy can reach.
xdotool mousemove --window "$main" 400 40 click 1
xdotool type --delay 10 "http://v.example/proxied"
xdotool key Return
wait_until asked "http://v.example/proxied" || fail "Enter did not analyse"
# The analysis carried the proxy, with its login, to the service, which hands
# it to the extractor.
grep -qxF "carried proxy http://ann:s3cret@127.0.0.1:$proxy_port" "$workdir/service.log" ||
  fail "the analysis did not carry the proxy: $(cat "$workdir/service.log")"
wait_until xdotool search --name "^Desk clip$" >/dev/null || fail "the rows did not arrive"

# "全部下载": the folder dialog offers the folder of "设置…".
list_menu Down Down Down Down Return
wait_for_window "下载到" || fail "no folder dialog"
sleep 0.5
xdotool key Return
wait_for_window "下载队列.*" || fail "no queue window"
queue="$window"
good="$workdir/downloads/Desk clip - 01.mp4"
wait_until test -f "$good" || fail "the first file did not arrive through the proxy: $(cat "$workdir/proxy.log" 2>&1)"
wait_until test -f "$workdir/downloads/Desk clip - 02.mp4" || fail "the second file did not arrive"
cmp -s "$good" "$workdir/good.mp4" || fail "the first file differs"
proxied "^GET http://files.example:$file_port/good.mp4 auth=yes" || fail "the queue did not go through the proxy with its login"
sleep 0.5
shot queue-through-proxy
xdotool windowactivate --sync "$queue" 2>/dev/null
wmctrl -ic "$queue"

# "下载视频" on the first row: the browser window asks through the proxy too,
# giving the login when the proxy asks for it.
xdotool windowactivate --sync "$main" 2>/dev/null
xdotool mousemove --window "$main" 400 78 click 1
sleep 0.3
list_menu Down Down Return
wait_until proxied "^GET http://files.example:$file_port/good.mp4 auth=yes agent=.*QtWebEngine" ||
  fail "the browser window did not go through the proxy: $(cat "$workdir/proxy.log")"
shot browser-through-proxy

# "更新解析器", before "监视剪贴板", the login items and "设置…": the update asks its mirror
# through the proxy, with the login (the stand-in mirror has no release).
list_menu Up Up Up Up Up Up Return
wait_until proxied "^GET http://mirror.example:$file_port/SHA2-256SUMS auth=yes" ||
  fail "the extractor's update did not go through the proxy: $(cat "$workdir/proxy.log")"
wait_for_window "更新解析器" && xdotool windowactivate --sync "$window" 2>/dev/null && xdotool key Escape
# Nothing went past the proxy: the file server saw only what the proxy carried.
[ "$(grep -c '^GET http://[a-z]*.example' "$workdir/proxy.log")" -ge "$(grep -c '^get ' "$workdir/files.log")" ] ||
  fail "requests reached the file server past the proxy"
window="$main"
close_and_wait || fail "the program did not end"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "proxy desk: the settings dialog keeps its choices, refuses a missing port, and its proxy carries the analysis, the queue, the browser window and the extractor's update:"
cat "$workdir/proxy.log"
