#!/usr/bin/env bash
# Cross-builds the Windows screen saver: build-windows/vantor1.scr (Release, 64-bit, GUI).
#
# Steps: the picture-block tool built natively (the cross build runs it on this machine),
# libjpeg-turbo cross-built once from Debian's own source package (the same version as the
# Linux build's, so both decode every picture to the same pixels) and kept in
# build-windows/libjpeg-turbo, then the program with cmake/mingw-w64-x86_64.cmake.
# ONDESSA_PROGRAM=OFF builds the configuration without the program (the tests only).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh

out=$root/build-windows
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
mkdir -p "$out"

# Runs a step quietly; on failure shows the end of its log.
step() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-windows: failed, see $log" >&2
    exit 1
  fi
}

# 1. The host tool.
host=$out/host-tools
step "$out/host-tools.log" cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DONDESSA_PROGRAM=OFF \
  -DONDESSA_TESTS=OFF -DONDESSA_BENCH=OFF
step "$out/host-tools.log" cmake --build "$host" -j "$jobs" --target ondessa_picture_block
picture_block=$host/assets/picture_block/ondessa_picture_block

# 2. libjpeg-turbo for mingw-w64, from the source of the package the Linux build links.
jpeg=$out/libjpeg-turbo
jpeg_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
jpeg_prefix=$jpeg/install-${jpeg_version#*:}
if [ ! -f "$jpeg_prefix/lib/libjpeg.a" ]; then
  echo "build-windows: building libjpeg-turbo $jpeg_version for Windows (once; kept in $jpeg)"
  rm -rf "$jpeg/source" "$jpeg/build"
  mkdir -p "$jpeg/apt/sources" "$jpeg/apt/lists/partial" "$jpeg/apt/cache/archives/partial" "$jpeg/source"
  rm -f "$jpeg/apt/sources/"*
  # Source entries for exactly the archives this machine's apt already uses.
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$jpeg/apt/sources/machine.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types:.*$/Types: deb-src/' "$sources" >"$jpeg/apt/sources/$(basename "$sources")"
  done
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$jpeg/apt/sources"
    -o Dir::State::Lists="$jpeg/apt/lists" -o Dir::Cache="$jpeg/apt/cache" -qq)
  step "$jpeg/apt.log" apt-get "${apt_options[@]}" update
  step "$jpeg/apt.log" bash -c 'cd "$1" && shift && apt-get "$@"' _ "$jpeg/source" "${apt_options[@]}" \
    source "libjpeg-turbo=$jpeg_version"
  source_dir=$(find "$jpeg/source" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
  [ -n "$source_dir" ] || { echo "build-windows: apt-get source unpacked no libjpeg-turbo" >&2; exit 1; }
  # The same decoder as Debian's libjpeg62-turbo: the libjpeg 6.2 interface, SIMD on.
  step "$jpeg/build.log" cmake -S "$source_dir" -B "$jpeg/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_INSTALL_PREFIX="$jpeg_prefix"
  step "$jpeg/build.log" cmake --build "$jpeg/build" -j "$jobs" --target jpeg-static
  rm -rf "$jpeg_prefix.partial"
  mkdir -p "$jpeg_prefix.partial/include" "$jpeg_prefix.partial/lib"
  cp "$source_dir/jpeglib.h" "$source_dir/jmorecfg.h" "$source_dir/jerror.h" "$jpeg/build/jconfig.h" \
    "$jpeg_prefix.partial/include/"
  cp "$jpeg/build/libjpeg.a" "$jpeg_prefix.partial/lib/"
  mv "$jpeg_prefix.partial" "$jpeg_prefix"
  rm -rf "$jpeg/build" "$jpeg/apt" "$jpeg/source"
fi

# 3. The program.
step "$out/configure.log" cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$jpeg_prefix" -DONDESSA_HOST_PICTURE_BLOCK="$picture_block" \
  -DONDESSA_PROGRAM="${ONDESSA_PROGRAM:-ON}" -DONDESSA_BENCH=ON
if [ "${ONDESSA_PROGRAM:-ON}" != OFF ]; then
  step "$out/build.log" cmake --build "$out" -j "$jobs" --target vantor1 win32_saver_floor
  echo "build-windows: wrote build-windows/vantor1.scr and bench/saver/win32_saver_floor.exe"
fi
