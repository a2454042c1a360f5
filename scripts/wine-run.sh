#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix: the emulator of the cross-built tests.
#   scripts/wine-run.sh DIR program.exe [arguments...]   run it (booting the prefix on first use)
#   scripts/wine-run.sh DIR --boot                        create the prefix, keep its wineserver up
#   scripts/wine-run.sh DIR --stop                        end this prefix's wineserver
# DIR holds the prefix and the temporary folder, so one test run shares one booted Wine and
# touches nothing of the user's ~/.wine. Windows appear on $DISPLAY: scripts/test.sh gives
# the tests a private Xvfb (only the win32 backend's tests open windows).
set -euo pipefail

dir=$1
shift
export WINEPREFIX=$dir/prefix
export TMPDIR=$dir/tmp
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
unset WAYLAND_DISPLAY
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
    # Persistent until --stop; a server left running by an interrupted run is used as it is.
    wineserver -p >/dev/null 2>&1 || true
    ;;
  --stop) wineserver -k 2>/dev/null || true ;;
  "") echo "usage: $0 DIR program.exe [arguments...] | --boot | --stop" >&2; exit 2 ;;
  *)
    [ -f "$WINEPREFIX/system.reg" ] || prepare
    # Wine's helper processes (services, the desktop window) outlive the program and inherit
    # its output; written through a file, the caller's pipe closes when the program ends.
    output=$(mktemp "$TMPDIR/output.XXXXXX")
    status=0
    wine "$@" >"$output" 2>&1 </dev/null || status=$?
    cat "$output"
    rm -f "$output"
    exit "$status"
    ;;
esac
