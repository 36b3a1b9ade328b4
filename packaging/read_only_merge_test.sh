#!/usr/bin/env bash
# Runs read_only_merge_check from a folder it cannot write to, as an installed
# program's folder is: as root in a private mount namespace where the folder
# is bind-mounted read-only, otherwise with the folder's write permission
# taken away. $HOME is a fresh folder with Videos/.
# Usage: read_only_merge_test.sh PATH_TO_READ_ONLY_MERGE_CHECK
set -u
check="$1"
workdir="$(mktemp -d)"
cleanup() {
  chmod -R u+w "$workdir" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT
mkdir -p "$workdir/bin" "$workdir/home/Videos" "$workdir/parts" "$workdir/tmp"
cp "$check" "$workdir/bin/"
run="$workdir/bin/$(basename "$check")"
export HOME="$workdir/home" POLVANE_PARTS="$workdir/parts" TMPDIR="$workdir/tmp" \
  XDG_DATA_HOME="$workdir/home/.local/share" XDG_CONFIG_HOME="$workdir/home/.config" QT_QPA_PLATFORM=offscreen

if [ "$(id -u)" -eq 0 ]; then
  unshare -m --propagation private sh -c '
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 3
    touch "$1/probe" 2>/dev/null && { echo "the folder is still writable"; exit 3; }
    exec "$2"' sh "$workdir/bin" "$run"
else
  chmod a-w "$workdir/bin"
  "$run"
fi
code=$?
[ "$code" -eq 0 ] || { echo "read-only merge: failed with $code"; exit 1; }
ls "$workdir/bin" | grep -qv "$(basename "$check")" && { echo "read-only merge: wrote into the program's folder"; exit 1; }
echo "read-only merge: the merged file is in Videos and the message names it"
