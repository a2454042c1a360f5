#!/usr/bin/env bash
# Builds the Debian package with scripts/build-deb.sh (dpkg-buildpackage over debian/) in two
# folders of different names and reads it back: the same bytes from both, exactly the expected
# files with root ownership and the usual modes, a stripped program, dependencies found by
# dpkg-shlibdeps, and no lintian tag on the package or the upload (.changes).
#   check_package.sh <source folder> <output folder>
set -uo pipefail
source_dir=$1
output=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$output"
first=$output/first
second=$output/second/in/a/longer/folder
for folder in "$first" "$second"; do
  "$source_dir/scripts/build-deb.sh" "$folder" || { echo "FAIL: scripts/build-deb.sh $folder failed"; exit 1; }
done
architecture=$(dpkg --print-architecture)
debs=("$first"/ondessa-vantor1_*_"$architecture".deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one package in $first: ${debs[*]}"; exit 1; }
deb=${debs[0]}
changes=("$first"/ondessa-vantor1_*_"$architecture".changes)
[ -f "${changes[0]}" ] || fail "no .changes beside the package"

# Reproducible: the folder the tree was built in leaves no trace.
other=$second/$(basename "$deb")
if ! cmp -s "$deb" "$other"; then
  fail "the packages built in two folders differ"
  for index in 1 2; do
    rm -rf "$output/differing$index" && mkdir -p "$output/differing$index"
  done
  dpkg-deb -R "$deb" "$output/differing1" && dpkg-deb -R "$other" "$output/differing2"
  diff -r "$output/differing1" "$output/differing2" | head -n 20
fi

# Mode, owner and path of every entry; the link's target too.
expected='drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/vantor1
drwxr-xr-x root/root ./usr/libexec/
drwxr-xr-x root/root ./usr/libexec/xscreensaver/
lrwxrwxrwx root/root ./usr/libexec/xscreensaver/vantor1 -> ../../bin/vantor1
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
drwxr-xr-x root/root ./usr/share/applications/screensavers/
-rw-r--r-- root/root ./usr/share/applications/screensavers/vantor1.desktop
-rw-r--r-- root/root ./usr/share/applications/vantor1.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/ondessa-vantor1/
-rw-r--r-- root/root ./usr/share/doc/ondessa-vantor1/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/ondessa-vantor1/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/vantor1.6.gz
drwxr-xr-x root/root ./usr/share/xscreensaver/
drwxr-xr-x root/root ./usr/share/xscreensaver/config/
-rw-r--r-- root/root ./usr/share/xscreensaver/config/vantor1.xml'
listing=$(dpkg-deb -c "$deb")
echo "$listing"
actual=$(echo "$listing" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; ++i) line = line " " $i; print line }' | LC_ALL=C sort -k3)
[ "$actual" = "$expected" ] || fail "the package's files differ (< expected, > packed):"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libx11-6 libfreetype6 libfontconfig1; do
  [[ "$depends" =~ (^|, )$library( |,|$) ]] || fail "Depends names no $library"
done

unpacked=$output/unpacked
rm -rf "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
file "$unpacked/usr/bin/vantor1" | grep -q ', stripped' || fail "usr/bin/vantor1 is not stripped"

# Every tag lintian shows by default or with --pedantic is a fault here; classification tags
# (C:) only describe the package.
if command -v lintian >/dev/null; then
  for checked in "$deb" "${changes[0]}"; do
    report=$(lintian --info --display-info --pedantic --tag-display-limit 0 "$checked" 2>&1)
    echo "$report"
    tags=$(echo "$report" | sed -n 's/^[EWIPX]: [^ ]*: \([^ ]*\).*/\1/p' | sort -u)
    [ -z "$tags" ] || fail "lintian tags on $(basename "$checked"): $(echo $tags)"
  done
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

((failures == 0)) && echo "package: $deb is as expected"
exit $((failures > 0))
