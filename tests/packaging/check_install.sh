#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks that exactly the expected files land
# there and install_manifest.txt lists every one, that the hack is the program and runs, and that
# the XScreenSaver description and desktop entry are sound.
#   check_install.sh <build folder> <staging folder>
set -uo pipefail
build=$1
stage=$2
rm -rf "$stage"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1; then
  cat "$stage.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi

expected='d usr
d usr/bin
f usr/bin/vantor1
d usr/libexec
d usr/libexec/xscreensaver
l usr/libexec/xscreensaver/vantor1 -> ../../bin/vantor1
d usr/share
d usr/share/applications
d usr/share/applications/screensavers
f usr/share/applications/screensavers/vantor1.desktop
f usr/share/applications/vantor1.desktop
d usr/share/man
d usr/share/man/man6
f usr/share/man/man6/vantor1.6
d usr/share/xscreensaver
d usr/share/xscreensaver/config
f usr/share/xscreensaver/config/vantor1.xml'
actual=$(cd "$stage" && find usr -printf '%y %p\n' |
  while read -r type path; do
    if [ "$type" = l ]; then echo "l $path -> $(readlink "$path")"; else echo "$type $path"; fi
  done | LC_ALL=C sort -k2)
[ "$actual" = "$expected" ] || fail "the installed files differ (< expected, > installed):"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

# Everything installed, links too, for whoever removes it by the manifest.
installed=$(cd "$stage" && find usr ! -type d | sed 's|^|/|' | LC_ALL=C sort)
listed=$(sed "s|^$stage||" "$build/install_manifest.txt" | LC_ALL=C sort)
[ "$listed" = "$installed" ] || fail "install_manifest.txt differs (< listed, > installed):"$'\n'"$(diff <(echo "$listed") <(echo "$installed"))"

hack=$stage/usr/libexec/xscreensaver/vantor1
[ -x "$stage/usr/bin/vantor1" ] || fail "usr/bin/vantor1 is not executable"
# The link resolves to the program, which starts without a display for a command line that
# opens nothing.
env -u DISPLAY "$hack" /p 1234 || fail "the hack did not run: status $?"

xml=$stage/usr/share/xscreensaver/config/vantor1.xml
xmllint --noout "$xml" || fail "vantor1.xml is not well-formed"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = vantor1 ] || fail "vantor1.xml: name is not vantor1"
[ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = --root ] || fail "vantor1.xml: no --root"
[ -n "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" ] || fail "vantor1.xml: no label"
[ -n "$(xmllint --xpath 'normalize-space(/screensaver/_description)' "$xml")" ] || fail "vantor1.xml: no description"
# The program has no options beyond --root: the settings program must offer none but the image
# settings every hack that shows the desktop offers.
others=$(xmllint --xpath 'count(/screensaver/*[not(self::command) and not(self::_description) and not(self::xscreensaver-image)])' "$xml")
[ "$others" = 0 ] || fail "vantor1.xml describes $others settings the program does not have"
[ "$(xmllint --xpath 'count(/screensaver/xscreensaver-image)' "$xml")" = 1 ] || fail "vantor1.xml: no <xscreensaver-image/>"
# As stock hacks end theirs: who wrote it, then the year.
last=$(xmllint --xpath 'string(/screensaver/_description)' "$xml" | sed '/^[[:space:]]*$/d' | tail -n 1)
[[ "$last" =~ \;\ [0-9]{4}\.$ ]] || fail "vantor1.xml: the description's last line has no year: '$last'"

desktop=$stage/usr/share/applications/screensavers/vantor1.desktop
grep -qx 'Exec=/usr/libexec/xscreensaver/vantor1 --root' "$desktop" || fail "vantor1.desktop does not run the hack"
grep -qx 'Categories=Screensaver;' "$desktop" || fail "vantor1.desktop is not in the Screensaver category"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "vantor1.desktop is not valid"
fi

# KWin compares Exec= with the running program's path, whole.
kwin=$stage/usr/share/applications/vantor1.desktop
grep -qx 'Exec=/usr/bin/vantor1' "$kwin" || fail "applications/vantor1.desktop does not name /usr/bin/vantor1"
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$kwin" || fail "applications/vantor1.desktop asks KWin for no screenshots"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$kwin" || fail "applications/vantor1.desktop is not valid"
fi

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man6/vantor1.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page has warnings: $warnings"

((failures == 0)) && echo "install: the staged files are as expected"
exit $((failures > 0))
