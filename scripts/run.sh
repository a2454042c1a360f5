#!/usr/bin/env bash
# Builds the program (Release, into build/) and runs it.
#   scripts/run.sh [SWITCH]      SWITCH as the system passes it: /s (default) runs the saver,
#                                /c opens the settings dialog.
# With a reachable display the program runs there in the foreground. Without one it runs on a
# private 1024x768 Xvfb over a test-pattern desktop for a few seconds, leaves a screenshot in
# build/screenshot-saver.png (or build/screenshot-dialog.png for /c), ends the program the way a
# user would and reports how it ended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build
tools=$build/tests/e2e
driver=$tools/xtest_driver

# Runs under with_xvfb: DISPLAY is the private server.
headless() {
  local switch=$1
  pid= status=
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; true' EXIT
  "$tools/program/desktop_pattern"
  "$driver" move 512 384

  # Waits up to $2 seconds for process $1 to end; sets status (empty when it did not).
  wait_exit() {
    local deadline=$((SECONDS + $2))
    status=
    while kill -0 "$1" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    if ! kill -0 "$1" 2>/dev/null; then
      status=0
      wait "$1" || status=$?
    fi
  }

  "$build/vantor1" "$switch" &
  pid=$!
  case ${switch:0:2} in
  /[sS])
    if ! "$driver" wait-fullscreen 10000 >/dev/null; then
      wait_exit "$pid" 1
      echo "run: no saver window appeared (exit status ${status:-still running})" >&2
      return 1
    fi
    sleep 3
    local shot=$build/screenshot-saver.png
    "$driver" screenshot "$shot"
    # Where the picture is now: what changes between two screenshots a moment apart.
    local next
    next=$(mktemp --suffix=.png)
    sleep 0.1
    "$driver" screenshot "$next"
    local moving
    moving=$(convert "$shot" "$next" -compose difference -composite -threshold 0 -trim -format '%wx%h at %X,%Y' info: 2>/dev/null || true)
    rm -f "$next"
    echo "run: saver screenshot in $shot"
    echo "run: the 213x307 picture is moving within ${moving:-(nothing moved)} (pixels)"
    # The first motion only tells the saver where the pointer is; the jump after it ends it.
    "$driver" move-by 1 1
    "$driver" move-by 40 40
    wait_exit "$pid" 5
    ;;
  /[cC])
    local place
    if ! place=$("$driver" wait-window "Tarnik ScreenSaver" 10000); then
      wait_exit "$pid" 1
      echo "run: no settings dialog appeared (exit status ${status:-still running})" >&2
      return 1
    fi
    local id x y width height
    read -r id x y width height <<<"$place"
    sleep 1
    local shot=$build/screenshot-dialog.png
    "$driver" screenshot "$shot"
    echo "run: dialog screenshot in $shot (dialog ${width}x${height} at $x,$y)"
    "$driver" move $((x + 294)) $((y + 114))
    "$driver" click 1
    wait_exit "$pid" 5
    ;;
  *)
    wait_exit "$pid" 5
    ;;
  esac
  if [ -z "$status" ]; then
    echo "run: vantor1 $switch is still running; stopping it" >&2
    return 1
  fi
  pid=
  echo "run: vantor1 $switch ended with exit status $status"
  return "$status"
}

if [ "${1:-}" = --headless ]; then
  headless "${2:-/s}"
  exit
fi
switch=${1:-/s}

scripts/setup.sh
log=$(mktemp)
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "run: the build failed" >&2
  exit 1
fi
rm -f "$log"

if [ -n "${DISPLAY:-}" ] && "$driver" screen-size >/dev/null 2>&1; then
  exec "$build/vantor1" "$switch"
fi
echo "run: no display reachable; running on a private Xvfb"
exec "$tools/with_xvfb" --size 1024x768 -- "$0" --headless "$switch"
