#!/usr/bin/env bash
# Builds the Debian package with `cpack -G DEB` in the build folder, checks it
# with lintian (no errors), validates its desktop entry and metainfo, and, as
# root or with sudo, installs it with apt-get, runs the installed programs
# (the real program's smoke test included) and removes it again (purged).
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
workdir="$(mktemp -d)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -o DPkg::Lock::Timeout=300 polvane >/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
  echo "package: $*"
  exit 1
}

rm -f "$build"/polvane_*.deb
(cd "$build" && cpack -G DEB >"$workdir/cpack.log" 2>&1) || { cat "$workdir/cpack.log"; fail "cpack -G DEB failed"; }
package="$(ls "$build"/polvane_*.deb)"
echo "package: built $(basename "$package")"
dpkg-deb -f "$package" Depends Recommends

echo "package: lintian"
lintian --fail-on error "$package" || fail "lintian reports errors"

dpkg-deb -x "$package" "$workdir/root"
validate() {
  desktop-file-validate "$1/usr/share/applications/polvane.desktop" || fail "desktop-file-validate ($1)"
  appstreamcli validate --no-net "$1/usr/share/metainfo/io.github.polvane.Polvane.metainfo.xml" ||
    fail "appstreamcli validate ($1)"
}
validate "$workdir/root"

if [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  echo "package: not root and no sudo without a password; install step skipped"
  exit 0
fi
echo "package: apt-get install $package"
installed=yes
(cd "$build" && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -o DPkg::Lock::Timeout=300 "./$(basename "$package")") \
  >"$workdir/apt.log" 2>&1 || { cat "$workdir/apt.log"; fail "apt-get install failed"; }
dpkg-query -W -f='${Status} ${Version}\n' polvane | grep -q "install ok installed" || fail "not installed"
validate ""
/usr/bin/polvane --help | grep -q "ADDRESS" || fail "polvane --help"
/usr/bin/polvane-links --help 2>&1 | grep -q "usage: polvane-links" || fail "polvane-links --help"
[ -f /usr/lib/polvane/libpolvane_download.so ] || fail "the download module is not installed"
"$here/../app/smoke_test.sh" /usr/bin/polvane || fail "the installed program's smoke test"

DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -o DPkg::Lock::Timeout=300 polvane >"$workdir/apt.log" 2>&1 ||
  { cat "$workdir/apt.log"; fail "apt-get purge failed"; }
installed=""
[ ! -e /usr/bin/polvane ] || fail "/usr/bin/polvane is still there after removal"
dpkg-query -W polvane >/dev/null 2>&1 && fail "dpkg still lists polvane"
echo "package: installed, ran and removed again"
