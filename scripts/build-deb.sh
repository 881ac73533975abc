#!/usr/bin/env bash
# Builds the Debian package of ardel-servo, ardelctl and ardel-drive-sim into
# build/package/ and prints its path. Install it with: sudo apt-get install ./FILE.deb
#
# The package holds whatever `cmake --install` puts under /usr (programs, menu
# entry, icon, man pages, completions, copyright), built with Debian's
# hardening flags and stripped, plus changelog.Debian.gz; its dependencies are
# those dpkg-shlibdeps finds and those packaging/deb/control names. When
# lintian is installed the package is checked and an error fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ardel_install_missing ardel_program_packages ardel_deb_packages
umask 022

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DARDEL_WITH_QT=ON -DARDEL_TESTS=OFF -DARDEL_BENCH=OFF -DARDEL_SANITIZE= -DARDEL_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$jobs"

version=$(dpkg-parsechangelog -l packaging/deb/changelog -S Version)
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "${version%-*}" != "$upstream" ]; then
  echo "packaging/deb/changelog is at $version, the program at $upstream: add a changelog entry" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
pkg=ardel-servo
doc=usr/share/doc/$pkg

# dpkg-shlibdeps and dpkg-gencontrol read debian/control and debian/changelog
# and take the package's tree from debian/PACKAGE.
work=$build/deb
root=$work/debian/$pkg
rm -rf "$work"
mkdir -p "$work/debian"
cp packaging/deb/control packaging/deb/changelog "$work/debian/"
DESTDIR="$PWD/$root" cmake --install "$build" >/dev/null

elves=()
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' && elves+=("$f")
done < <(find "$root" -type f -print0)
# As dh_strip does for a program.
for f in "${elves[@]}"; do
  strip --remove-section=.comment --remove-section=.note "$f"
done

# Man pages compressed, links made to point at the compressed page.
if [ -d "$root/usr/share/man" ]; then
  find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9nf {} +
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    rm "$link"
    ln -s "${target%.gz}.gz" "${link%.gz}.gz"
  done < <(find "$root/usr/share/man" -type l -print0)
fi

mkdir -p "$root/$doc"
gzip -9nc packaging/deb/changelog >"$root/$doc/changelog.Debian.gz"
mkdir -p "$root/usr/share/lintian/overrides"
cp packaging/deb/lintian-overrides "$root/usr/share/lintian/overrides/$pkg"

chmod -R u=rwX,go=rX "$root"
mkdir -p "$root/DEBIAN"
(
  cd "$work"
  rel=()
  for f in "${elves[@]}"; do rel+=("${f#"$work"/}"); done
  dpkg-shlibdeps -Tdebian/substvars "${rel[@]}"
  dpkg-gencontrol -p"$pkg" -P"debian/$pkg" -Tdebian/substvars
)
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$PWD/$build/${pkg}_${version}_${arch}.deb
rm -f "$build"/*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null

if command -v lintian >/dev/null; then
  # Warnings are shown; `lintian -i FILE.deb` explains each tag.
  lintian --fail-on error "$deb" >&2
fi
echo "$deb"
