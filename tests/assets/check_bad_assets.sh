#!/usr/bin/env bash
# Runs the picture-block tool on damaged copies of the assets: each run must fail and its
# message must name the damaged file and the fault.
#   check_bad_assets.sh <ondessa_picture_block> <assets folder> <scratch folder>
set -uo pipefail
tool="$1"
assets="$2"
work="$3"
rm -rf "$work" && mkdir -p "$work"

head -c 3000 "$assets/saver3.jpg" >"$work/truncated.jpg"
{ printf 'GIF89a'; tail -c +7 "$assets/saver5.jpg"; } >"$work/notjpeg.jpg"
{ printf '\x00\x00\x01\x00\x00\x07'; tail -c +7 "$assets/ondessa.ico"; } >"$work/directory.ico"
{ head -c 18 "$assets/ondessa.ico"; printf '\xf0\xff\xff\xff'; tail -c +23 "$assets/ondessa.ico"; } >"$work/offset.ico"

savers() {
  for i in 0 1 2 3 4 5 6 7 8; do
    if [ "$i" = "$1" ]; then echo --saver "$2"; else echo --saver "$assets/saver$i.jpg"; fi
  done
}

failures=0
expect_failure() { # <description> <expected message part> <tool arguments...>
  local description="$1" expected="$2"
  shift 2
  local output
  if output="$("$tool" --output "$work/out.cpp" "$@" 2>&1)"; then
    echo "FAIL: $description: the tool accepted it"
    failures=$((failures + 1))
  elif [[ "$output" != *"$expected"* ]]; then
    echo "FAIL: $description: message was: $output"
    failures=$((failures + 1))
  else
    echo "ok: $description: $output"
  fi
}

expect_failure "truncated JPEG" "truncated.jpg: truncated JPEG: does not end with FF D9" \
  $(savers 3 "$work/truncated.jpg") --tile "$assets/tile.jpg" --icon "$assets/ondessa.ico"
expect_failure "not a JPEG" "notjpeg.jpg: not a JPEG" \
  $(savers 5 "$work/notjpeg.jpg") --tile "$assets/tile.jpg" --icon "$assets/ondessa.ico"
expect_failure "icon directory out of bounds" "directory.ico: icon directory of 1792 entries" \
  $(savers none none) --tile "$assets/tile.jpg" --icon "$work/directory.ico"
expect_failure "icon image out of bounds" "offset.ico: icon image 1" \
  $(savers none none) --tile "$assets/tile.jpg" --icon "$work/offset.ico"
expect_failure "missing file" "nothere.jpg: cannot be opened" \
  $(savers none none) --tile "$work/nothere.jpg" --icon "$assets/ondessa.ico"

"$tool" --output "$work/out.cpp" $(savers none none) --tile "$assets/tile.jpg" --icon "$assets/ondessa.ico" \
  || { echo "FAIL: the good assets were rejected"; failures=$((failures + 1)); }
exit $((failures > 0))
