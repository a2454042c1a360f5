#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxtst-dev libxfixes-dev libxrandr-dev libxinerama-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xserver-xephyr xauth x11-apps imagemagick iproute2 openbox
  faketime
  xscreensaver lintian libxml2-utils man-db file debhelper desktop-file-utils
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev
  sway swayidle grim wtype cage xwayland
  libsystemd-dev kwin-wayland plasma-wayland-protocols swaybg dbus-daemon libgl1-mesa-dri libegl-mesa0
  binutils-mingw-w64-x86-64
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix nasm dpkg-dev
  wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
