#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix: the emulator of the cross-built tests.
#   scripts/wine-run.sh DIR program.exe [arguments...]   run it (booting the prefix on first use)
#   scripts/wine-run.sh DIR --boot                        create the prefix, keep its wineserver up
#   scripts/wine-run.sh DIR --stop                        end this prefix's wineserver
# DIR holds the prefix and the temporary folder, so one test run shares one booted Wine and
# touches nothing of the user's ~/.wine. No display: the tests draw on the headless backend.
set -euo pipefail

dir=$1
shift
export WINEPREFIX=$dir/prefix
export TMPDIR=$dir/tmp
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$TMPDIR"

prepare() {
  # Parallel tests may all find the prefix missing; the first boots it, the others wait.
  exec 9>"$dir/boot.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$dir/boot.log" 2>&1 || { cat "$dir/boot.log" >&2; exit 1; }
    wineserver -w
  fi
  flock -u 9
}

case "${1:-}" in
  --boot)
    prepare
    # A persistent server, and Wine's own services started now: started by a test, they would
    # hold its output open and keep ctest waiting.
    wineserver -p >/dev/null 2>&1
    wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
    ;;
  --stop) wineserver -k 2>/dev/null || true ;;
  "") echo "usage: $0 DIR program.exe [arguments...] | --boot | --stop" >&2; exit 2 ;;
  *)
    [ -f "$WINEPREFIX/system.reg" ] || prepare
    exec wine "$@"
    ;;
esac
