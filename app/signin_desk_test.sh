#!/usr/bin/env bash
# Signing in through the program's own browser, with the real program, its
# own service and the extractor, against a loopback members' site
# (testing/signin_site.py) on a virtual X display:
#  - without a login the members' page gives no row and the title says so;
#  - "登录网站…" opens the browser on the site, where the test signs in with
#    the keyboard as a user would; the next analysis lists the members' video
#    and "全部下载" brings it whole;
#  - after a restart the program is still signed in, and no cookie file is
#    left in its runtime folder nor the login in any log;
#  - "清除登录信息" for the site signs it out.
# Usage: signin_desk_test.sh PATH_TO_POLVANE SIGNIN_SITE_PY [SCREENSHOT_FOLDER]
set -u
program="$1"
site_script="$2"
shots="${3:-}"
test_name="signin"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/virtual_display.sh"

# Waits up to 60 s for a condition.
wait_seconds=60
titled() { xdotool search --name "^$1\$" >/dev/null 2>&1; }
# Types the members' address in the box and analyses it with Enter.
analyse_members() {
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool mousemove --window "$main" 400 40 click 1
  xdotool key ctrl+a
  xdotool type --delay 10 "$members"
  xdotool key Return
}
login_title="需要登录：请先用“登录网站…”登录"

[ -n "$shots" ] && mkdir -p "$shots"
mkdir -p "$workdir/downloads"
ffmpeg -v error -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -f lavfi -i sine=duration=2 \
  -c:v libx264 -c:a aac -shortest "$workdir/members.mp4" || fail "ffmpeg made no video"
python3 "$site_script" --video "$workdir/members.mp4" --port-file "$workdir/port" 2>"$workdir/site.log" &
site_pid=$!
wait_until test -s "$workdir/port" || fail "the members' site did not start"
members="http://127.0.0.1:$(cat "$workdir/port")/members"

start_display
start_program

# Not signed in: no row, and the title says what to do.
analyse_members
wait_until titled "$login_title" || fail "the title did not ask for a login: $(xdotool getwindowname "$main")"
shot signed-out

# "登录网站…" (fourth from the end, before the two login submenus and "设置…").
list_menu Up Up Up Up Return
wait_for_window "登录网站 - Sign-in needed" || fail "the browser did not open on the site: $(wmctrl -l)"
browser="$window"
xdotool windowactivate --sync "$browser" 2>/dev/null
sleep 1
shot browser-opened
# The page's "Sign in" link, then the form, by the keyboard.
xdotool mousemove --window "$browser" 400 300 click 1
xdotool key Tab Return
wait_for_window "登录网站 - Sign in" || fail "the sign-in form did not open"
sleep 0.5
xdotool mousemove --window "$browser" 400 300 click 1
xdotool key Tab
xdotool type --delay 20 "member"
xdotool key Tab
xdotool type --delay 20 "secret"
shot browser-form
xdotool key Return
wait_for_window "登录网站 - Members video" || fail "signing in did not reach the members' page"
shot browser-signed-in
window="$browser"
wmctrl -ic "$window"

# Signed in: the members' video is listed and downloads whole.
analyse_members
wait_until titled "Members video.*" || fail "the members' row did not arrive: $(xdotool getwindowname "$main")"
sleep 0.5
shot signed-in
list_menu Down Down Down Down Return
wait_for_window "下载到" || fail "no folder dialog"
sleep 0.5
xdotool type --delay 10 "$workdir/downloads"
xdotool key Return
wait_for_window "下载队列.*" || fail "no queue window"
queue="$window"
got() { ls "$workdir/downloads"/*.mp4 2>/dev/null | head -n 1; }
wait_until test -n "$(got)" || fail "the members' video did not arrive"
cmp -s "$(got)" "$workdir/members.mp4" || fail "the downloaded video differs from the members' video"
xdotool windowactivate --sync "$queue" 2>/dev/null
sleep 0.5
shot downloaded

# The browser keeps its logins in a private folder.
browser_folder="$XDG_DATA_HOME/polvane/browser"
[ "$(stat -c %a "$browser_folder")" = 700 ] || fail "the browser's folder is not private"

# After a restart it is still signed in.
window="$main"
close_and_wait || fail "the program did not end"
[ "$code" -eq 0 ] || fail "exit code $code"
start_program
analyse_members
wait_until titled "Members video.*" || fail "the login did not survive a restart: $(xdotool getwindowname "$main")"
shot restarted

# Nothing of the login is left in the runtime folder or in a log.
session=$(python3 -c 'import sqlite3, sys
rows = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True).execute(
    "select value from cookies where name = ?", ("session",)).fetchall()
print(rows[0][0] if rows else "")' "$browser_folder/Cookies")
[ -n "$session" ] || fail "the browser's store holds no session"
left=$(find "$XDG_RUNTIME_DIR" -name 'login-*' 2>/dev/null)
[ -z "$left" ] || fail "cookie files were left behind: $left"
for log in "$workdir/program.log" "$workdir/site.log"; do
  ! grep -qF "$session" "$log" || fail "the login reached $log"
done

# "清除登录信息" for this site signs it out.
list_menu Up Up Up Right Return
sleep 1
shot cleared
xdotool key Return
analyse_members
wait_until titled "$login_title" || fail "clearing the login did not sign out: $(xdotool getwindowname "$main")"
shot signed-out-again

window="$main"
close_and_wait || fail "the program did not end"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "signin: signed in through 登录网站…, listed and downloaded the members' video, kept across a restart, cleared"
