#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the programs from there:
# every file in its place, `--help` of the programs, the desktop entry and the
# metainfo valid, the download module loaded the way the program finds it,
# and the real program on a virtual display: its window opens, it starts the
# installed polvane-service beside it, and it ends with 0 when closed.
# Usage: installed_tree_test.sh BUILD_DIR PATH_TO_INSTALLED_MODULE_CHECK
set -u
build="$1"
module_check="$2"
here="$(cd "$(dirname "$0")" && pwd)"
test_name="installed tree"
. "$here/../app/virtual_display.sh"
prefix="$workdir/prefix"
cmake --install "$build" --prefix "$prefix" >"$workdir/install.log" 2>&1 || { cat "$workdir/install.log"; fail "cmake --install failed"; }

for file in bin/polvane bin/polvane-links bin/polvane-service lib/polvane/libpolvane_download.so lib/polvane/extractor_worker.py \
    share/applications/polvane.desktop share/metainfo/io.github.polvane.Polvane.metainfo.xml \
    share/icons/hicolor/48x48/apps/polvane.png share/icons/hicolor/128x128/apps/polvane.png \
    share/icons/hicolor/scalable/apps/polvane.svg share/doc/polvane/copyright; do
  [ -e "$prefix/$file" ] || fail "$file is missing"
done
for size in 48 128; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/polvane.png" | grep -q "$size x $size" ||
    fail "the ${size}x${size} icon has another size"
done
rsvg-convert -w 48 -h 48 "$prefix/share/icons/hicolor/scalable/apps/polvane.svg" -o "$workdir/svg.png" ||
  fail "the scalable icon does not render"
# Nothing of the build folder is needed any more.
if readelf -d "$prefix/bin/polvane" "$prefix/lib/polvane/libpolvane_download.so" | grep -qE "RPATH|RUNPATH"; then
  fail "an installed file still points at the build folder"
fi

"$prefix/bin/polvane" --help | grep -q "usage: polvane .*ADDRESS" || fail "polvane --help"
"$prefix/bin/polvane-links" --help 2>&1 | grep -q "usage: polvane-links" || fail "polvane-links --help"
"$prefix/bin/polvane-service" --help 2>&1 | grep -q "usage: polvane-service" || fail "polvane-service --help"

desktop-file-validate "$prefix/share/applications/polvane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.polvane.Polvane.metainfo.xml" >"$workdir/as.log" 2>&1 ||
  { cat "$workdir/as.log"; fail "appstreamcli validate"; }

cp "$module_check" "$prefix/bin/"
QT_QPA_PLATFORM=offscreen HOME="$workdir" XDG_DATA_HOME="$workdir/data" TMPDIR="$workdir" \
  "$prefix/bin/$(basename "$module_check")" || fail "the download module did not load from the installed tree"
rm "$prefix/bin/$(basename "$module_check")"

start_display
"$prefix/bin/polvane" >"$workdir/program.log" 2>&1 &
program_pid=$!
wait_for_window "Polvane,    Merrowin" || fail "the installed program opened no window"
service_pid=$(pgrep -P "$program_pid" -x polvane-service)
[ -n "$service_pid" ] || fail "the installed program started no polvane-service"
[ "$(readlink "/proc/$service_pid/exe")" = "$prefix/bin/polvane-service" ] ||
  fail "the service started was $(readlink "/proc/$service_pid/exe")"
close_and_wait || fail "the installed program did not end after its window was closed"
program_pid=""
[ "$code" -eq 0 ] || fail "the installed program ended with $code"
echo "installed tree: installed, validated, module loaded, program ran"
