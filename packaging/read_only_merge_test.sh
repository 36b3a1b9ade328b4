#!/usr/bin/env bash
# Runs read_only_merge_check from a folder it cannot write to, as an installed
# program's folder is: as root in a private mount namespace where the folder
# is bind-mounted read-only; where that cannot be set up, with the folder's
# write permission taken away (and, for root, run as nobody). $HOME is a
# fresh folder with Videos/.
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

# Without write permission on the folder, for a user that is not root.
run_unprivileged() {
  chmod a-w "$workdir/bin"
  if [ "$(id -u)" -ne 0 ]; then
    "$run"
    return
  fi
  # Root writes anywhere: the check runs as nobody instead.
  chmod 755 "$workdir"
  chown -R nobody:nogroup "$workdir/home" "$workdir/parts" "$workdir/tmp"
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$run"
}

code=3
if [ "$(id -u)" -eq 0 ]; then
  unshare -m --propagation private sh -c '
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 3
    touch "$1/probe" 2>/dev/null && { echo "the folder is still writable"; exit 3; }
    exec "$2"' sh "$workdir/bin" "$run" 2>"$workdir/unshare.log"
  code=$?
fi
# No mount namespace here (or not root): the folder loses its write permission.
if [ "$code" -eq 3 ]; then
  run_unprivileged
  code=$?
fi
[ "$code" -eq 0 ] || { echo "read-only merge: failed with $code"; exit 1; }
ls "$workdir/bin" | grep -qv "$(basename "$check")" && { echo "read-only merge: wrote into the program's folder"; exit 1; }
echo "read-only merge: the merged file is in Videos and the message names it"
