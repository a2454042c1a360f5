#!/usr/bin/env bash
# Builds the Debian package from this tree with dpkg-buildpackage, as a maintainer would:
#   scripts/build-deb.sh [OUTPUT]    writes OUTPUT/ondessa-vantor1_<version>_<arch>.deb
# OUTPUT defaults to build-deb/. The tree (its committed and new files, not build folders) is
# copied to OUTPUT/ondessa-vantor1-<version>, where `dpkg-buildpackage -us -uc -b` builds it by
# debian/rules; the .deb, .changes and .buildinfo land in OUTPUT. Needs no root. The package is
# the same bytes whatever OUTPUT is: dates come from debian/changelog, paths are mapped out.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-build-deb}")

scripts/setup.sh

package=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
source_copy=$output/$package-$version
rm -rf "$source_copy"
mkdir -p "$source_copy"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi # not those deleted since
  done | xargs -0 cp --parents -P -t "$source_copy"
else
  tar -c --exclude='./build*' --exclude='./obj-*' --exclude=./.git . | tar -x -C "$source_copy"
fi
[ -x "$source_copy/debian/rules" ] || { echo "build-deb: could not copy the tree to $source_copy" >&2; exit 1; }

# The compiler cache, where there is one, as Debian's own builders offer it: by PATH. debhelper
# gives the build a HOME of its own, so the cache is named here or it starts empty every time.
# The build folder is mapped out of every object (-ffile-prefix-map), so that option, the one
# thing naming the folder, need not part a build in one folder from a build in another.
if [ -d /usr/lib/ccache ] && command -v ccache >/dev/null; then
  CCACHE_DIR=$(ccache --get-config cache_dir)
  export PATH=/usr/lib/ccache:$PATH CCACHE_DIR CCACHE_BASEDIR=$output CCACHE_IGNOREOPTIONS='-ffile-prefix-map=*'
fi
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$source_copy" && dpkg-buildpackage -us -uc -b) >"$output/build.log" 2>&1 || {
  tail -n 40 "$output/build.log"
  echo "build-deb: dpkg-buildpackage failed (all of it in $output/build.log)" >&2
  exit 1
}
echo "build-deb: $output/${package}_${version}_$(dpkg --print-architecture).deb"
