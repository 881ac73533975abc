#!/usr/bin/env bash
# Builds the Debian package of ardel-servo, ardelctl and ardel-drive-sim into
# build/package/ and prints its path. Install it with: sudo apt-get install ./FILE.deb
#
# The package is built from debian/ by dpkg-buildpackage (debhelper, the cmake
# build system, Debian's hardening flags), in a copy of the source tree at a
# fixed place (build/package/src/ardel-servo), so that edits made meanwhile
# do not reach it and two builds of one tree give the same .deb. Its build
# date, the date in the window's title, is the one of the top debian/changelog
# entry (SOURCE_DATE_EPOCH). lintian checks the package; an error or a
# warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ardel_install_missing ardel_program_packages ardel_deb_packages
umask 022

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "${version%-*}" != "$upstream" ]; then
  echo "debian/changelog is at $version, the program at $upstream: add a changelog entry" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
pkg=ardel-servo

build=build/package
src=$build/src/$pkg
rm -rf "$build/src"
mkdir -p "$src"
# The files of the tree: git's (tracked and new, less those it ignores and
# those deleted), or everything but build/ outside a checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
log=$PWD/$build/dpkg-buildpackage.log
(
  cd "$src"
  DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym" dpkg-buildpackage -us -uc -b >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
)

deb=$PWD/$build/${pkg}_${version}_${arch}.deb
rm -f "$build"/*.deb
mv "$build/src/${pkg}_${version}_${arch}.deb" "$deb"

# Errors and warnings fail; info and pedantic tags are shown.
lintian --info --display-info --pedantic --fail-on error,warning "$deb" >&2
echo "$deb"
