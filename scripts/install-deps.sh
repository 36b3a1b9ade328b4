#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Polvane needs.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  libpcre2-dev libicu-dev libcurl4-openssl-dev libssl-dev
  # https needs a certificate store; libcurl only recommends it.
  ca-certificates
  libavformat-dev libavcodec-dev libavutil-dev ffmpeg
  qt6-base-dev qt6-webengine-dev libgl-dev fonts-noto-cjk qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  # The public suffix list, for the sites a login belongs to, and reading
  # the cookie store the browser engine keeps.
  libpsl-dev libsqlite3-dev
  python3 curl xvfb xauth x11-utils openbox wmctrl
  aria2 time
  yt-dlp libcpp-httplib-dev nlohmann-json3-dev xdotool
  # The window tests: another program's copy on the clipboard, and screenshots.
  xclip imagemagick
  # The end-of-queue notice's test: a private session bus and a stand-in
  # notification service on it (Qt's D-Bus module comes with qt6-base-dev).
  dbus-daemon dbus-bin dbus-session-bus-common python3-dbus python3-gi
  # Reading DASH manifests.
  libpugixml-dev
  # Unpacking the JavaScript runtime's release archive.
  libzip-dev
  # The Debian package: built by CPack (dpkg-shlibdeps), checked and validated.
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
