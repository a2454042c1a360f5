#!/usr/bin/env bash
# Builds the Debian package from this tree:
#   scripts/build-deb.sh [OUTPUT]    writes OUTPUT/ondessa-vantor1_<version>_<arch>.deb
# OUTPUT defaults to build-deb/. The program is built (Release, with Debian's hardening flags)
# in OUTPUT/build, installed by its own install rules into OUTPUT/debian/ondessa-vantor1,
# stripped, and packed with dpkg-deb; its dependencies come from dpkg-shlibdeps. Needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
output=$(realpath -m "${1:-build-deb}")
build=$output/build
package=ondessa-vantor1
# Laid out as dpkg-shlibdeps expects a package being built: debian/control, debian/<package>/.
root=$output/debian/$package

scripts/setup.sh

# Debian's flags for a package build: hardening, reproducible paths.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the preprocessor flags (_FORTIFY_SOURCE) go with the compilers.
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DONDESSA_TESTS=OFF -DONDESSA_BENCH=OFF "${launchers[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantor1 >"$output/build.log" 2>&1 || {
  tail -n 40 "$output/build.log"
  echo "build-deb: the build failed" >&2
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
architecture=$(dpkg --print-architecture)

rm -rf "$root"
DESTDIR=$root cmake --install "$build" >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/vantor1"
gzip -9n "$root/usr/share/man/man6/vantor1.6"
doc=$root/usr/share/doc/$package
install -d "$doc"
install -m 644 packaging/debian/copyright "$doc/copyright"
gzip -9n <packaging/debian/changelog >"$doc/changelog.gz"
# As a package's files are owned by root: no group or other write bit, whatever the umask.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/vantor1"

# dpkg-shlibdeps reads a source package's control file; it needs no more than the names.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$output/debian/control"
depends=$(cd "$output" && dpkg-shlibdeps -O "$root/usr/bin/vantor1" | sed -n 's/^shlibs:Depends=//p')

install -d "$root/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$architecture/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@INSTALLED_SIZE@/$(du -sk --apparent-size "$root/usr" | cut -f1)/" \
  packaging/debian/control.in >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum >DEBIAN/md5sums)
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$output/${package}_${version}_${architecture}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "build-deb: $deb"
