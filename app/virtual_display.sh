# Sourced by the tests that run the real program on a virtual X display.
# Sourcing makes `workdir`, a fresh folder, and at exit stops what the test
# started (program_pid, service_pid, site_pid, wm_pid, xvfb_pid) and removes
# the folder; fail MESSAGE says that the test `test_name` failed, shows what
# the program wrote to WORKDIR/program.log and ends the test.
# start_display starts Xvfb and a window manager and points the program's
# files into WORKDIR (which the caller makes and removes); wait_for_window
# TITLE sets `window` to the id of the first window with that exact title;
# close_and_wait closes `window` as a user does and waits up to 10 s for the
# process `program_pid` to end, setting `code` to its exit status (status 1
# when it did not end). wait_until COMMAND... runs the command every 0.1 s
# until it succeeds, for at most `wait_seconds` (20 unless the test sets it),
# and is false when it never did; shot NAME saves the screen as
# SHOTS/NAME.png when the test was given a screenshot folder (`shots`);
# list_menu KEY... right-clicks the results list of the main window `main`
# and picks an entry by keys; start_program ARG... starts `program` with the
# arguments (its output into WORKDIR/program.log), sets `program_pid`, waits
# for its main window and sets `main` to it.
workdir="$(mktemp -d)"
cleanup() {
  kill "${program_pid:-}" "${service_pid:-}" "${site_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

fail() {
  echo "$test_name: $*"
  [ -f "$workdir/program.log" ] && cat "$workdir/program.log"
  exit 1
}

start_display() {
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  unset QT_QPA_PLATFORM
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$workdir/wm.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
  export HOME="$workdir" XDG_DATA_HOME="$workdir/data" TMPDIR="$workdir" XDG_RUNTIME_DIR="$workdir/run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  # The service the program starts fetches no extractor in the background:
  # tests never reach for the internet.
  export POLVANE_EXTRACTOR_UPDATES=off
  # In a sanitizer build, what the window system's libraries keep until exit
  # (some from plugins already unloaded by then) is not these tests' business.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

wait_for_window() {
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  return 1
}

close_and_wait() {
  wmctrl -ic "$window"
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && return 1
  wait "$program_pid"
  code=$?
}

wait_until() {
  for _ in $(seq $((${wait_seconds:-20} * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

shot() { [ -n "${shots:-}" ] && import -window root "$shots/$1.png" 2>/dev/null; return 0; }

list_menu() {
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool mousemove --window "$main" 400 90 click 3
  sleep 0.5
  xdotool key --delay 80 "$@"
}

start_program() {
  "$program" "$@" >>"$workdir/program.log" 2>&1 &
  program_pid=$!
  wait_for_window "Polvane,    Merrowin" || fail "no main window appeared"
  main="$window"
  xdotool windowactivate --sync "$main" 2>/dev/null
  # The window is ready for input once it has drawn itself.
  sleep 0.5
}
