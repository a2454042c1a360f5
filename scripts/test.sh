#!/usr/bin/env bash
# Builds and runs every test: unit tests on the headless display, end-to-end tests of the real
# program under Xvfb, and a bounded fuzzing run of the decoders. Tests are built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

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
ctest --test-dir build-tests --output-on-failure -j "$jobs" --timeout 600

if [ -x fuzz/run.sh ]; then
  fuzz/run.sh
fi
