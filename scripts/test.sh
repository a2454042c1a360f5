#!/usr/bin/env bash
# Builds and runs every test: unit tests on the headless display, end-to-end tests of the real
# program under Xvfb, under a private headless sway (label wayland; run as root, they create
# an account to run sway as) and under a private headless KWin (label kwin), and a bounded
# fuzzing run of the decoders. Tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Then the Windows stage: the cross-built
# vantor1.scr and the unit tests cross-built for Windows, run under Wine, and a read-back of
# the .scr's headers, resources and imports.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

started=$SECONDS
jobs=$(nproc)
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DONDESSA_SANITIZE=ON -DONDESSA_BENCH=OFF >/dev/null
echo "test: building with AddressSanitizer and UBSan (log: build-tests/build.log)"
if ! cmake --build build-tests -j "$jobs" >build-tests/build.log 2>&1; then
  tail -n 60 build-tests/build.log
  echo "test: the build failed" >&2
  exit 1
fi

# Leaks are checked in the tests and in every program they start; tests/lsan.supp names the
# few process-lifetime caches of system libraries, which are not ours to free.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
unset DISPLAY WAYLAND_DISPLAY
ctest --test-dir build-tests --output-on-failure -j "$jobs" --timeout 600 --label-exclude windows

if [ -x fuzz/run.sh ]; then
  fuzz/run.sh
fi
echo "test: Linux stages took $((SECONDS - started)) s"

# Windows.
started=$SECONDS
echo "test: cross-building for Windows (logs in build-windows/)"
scripts/build-windows.sh
if ! cmake --build build-windows -j "$jobs" >build-windows/build-tests.log 2>&1; then
  tail -n 60 build-windows/build-tests.log
  echo "test: the Windows build failed" >&2
  exit 1
fi
# One Wine for the whole run, in the build folder's private prefix, on a private Xvfb for the
# tests that open windows.
build-tests/tests/e2e/with_xvfb --size 1024x768 -- bash -c '
  wine_dir=$PWD/build-windows/wine
  scripts/wine-run.sh "$wine_dir" --boot
  status=0
  ctest --test-dir build-windows --output-on-failure -j "$1" --timeout 600 --no-tests=error || status=$?
  scripts/wine-run.sh "$wine_dir" --stop
  exit $status' _ "$jobs"
ctest --test-dir build-tests --output-on-failure -j "$jobs" --label-regex windows --no-tests=error
echo "test: Windows stage took $((SECONDS - started)) s"
