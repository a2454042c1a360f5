#!/usr/bin/env bash
# Exercises xtest_driver's commands the way end-to-end scripts use them, against xlogo.
# Run under with_xvfb (an 800x600 screen): driver_smoke.sh PATH/TO/xtest_driver
set -euo pipefail
driver=$1
work=$(mktemp -d)
logo_pid=
cleanup() {
  [ -n "$logo_pid" ] && kill "$logo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "driver_smoke: $*" >&2; exit 1; }

[ "$("$driver" screen-size)" = "800 600" ] || fail "screen-size"
[ "$("$driver" keyboard-grabbed)" = no ] || fail "keyboard-grabbed on an idle screen"
[ "$("$driver" pointer-grabbed)" = no ] || fail "pointer-grabbed on an idle screen"

xlogo -bw 0 -geometry 200x150+40+60 -bg '#ff8000' -fg '#0000ff' -title Logo &
logo_pid=$!
read -r id x y w h < <("$driver" wait-window Logo 5000) || fail "wait-window"
[ "$x $y $w $h" = "40 60 200 150" ] || fail "Logo at $x $y $w $h"
"$driver" windows | grep -q " managed Logo$" || fail "windows does not list Logo"
[ "$("$driver" pixel 42 62)" = FF8000 ] || fail "pixel inside Logo is $("$driver" pixel 42 62)"

"$driver" screenshot "$work/shot.png"
[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "screenshot is no PNG"

"$driver" move 100 100
"$driver" move-by 5 -5
"$driver" click 1
"$driver" key shift+Tab
"$driver" key a

kill "$logo_pid"
"$driver" wait-gone Logo 5000 || fail "wait-gone"
logo_pid=

# Failures say so through the exit status.
status=0; "$driver" wait-window Nothing 100 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "wait-window timeout gave $status"
status=0; "$driver" key No_Such_Key 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "bad key name gave $status"
status=0; "$driver" pixel 800 0 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "pixel outside the screen gave $status"
status=0; "$driver" frobnicate 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "unknown command gave $status"
echo "driver_smoke: ok"
