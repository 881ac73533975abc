#!/bin/sh
# cmake --install puts the programs, their manual pages (with the sections a
# packager expects, fitting 80 columns), the bash completion, the menu icons
# at each size, the AppStream metainfo and the docs where a Debian system
# looks for them.
# usage: check-install.sh BUILD_DIR WITH_QT(ON|OFF)
set -u
build=$1
with_qt=$2
prefix=$(mktemp -d /tmp/ardel-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail=0
missing() { echo "missing after cmake --install: $1"; fail=1; }

cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "cmake --install failed"; exit 1; }
programs="ardelctl ardel-drive-sim"
[ "$with_qt" = ON ] && programs="$programs ardel-servo"
for p in $programs; do
    [ -x "$prefix/bin/$p" ] || missing "bin/$p"
    page="$prefix/share/man/man1/$p.1.gz"
    if [ -f "$page" ]; then
        gzip -dc "$page" | grep -q "^\.SH NAME" || { echo "$page: no NAME section"; fail=1; }
        for section in '"SEE ALSO"' '"EXIT STATUS"' ENVIRONMENT FILES; do
            gzip -dc "$page" | grep -q "^\.SH $section\$" || { echo "$page: no $section section"; fail=1; }
        done
        if command -v man >/dev/null; then
            wide=$(MANWIDTH=80 man -l "$page" 2>/dev/null | awk 'length > 80')
            [ -z "$wide" ] || { echo "$page: lines wider than 80 columns:"; echo "$wide"; fail=1; }
        fi
    else
        missing "share/man/man1/$p.1.gz"
    fi
done
gzip -dc "$prefix/share/man/man1/ardelctl.1.gz" 2>/dev/null | grep -q '^\.SS scan' ||
    { echo "ardelctl.1: no section for scan"; fail=1; }
completion="$prefix/share/bash-completion/completions/ardelctl"
[ -f "$completion" ] || missing "share/bash-completion/completions/ardelctl"
bash -n "$completion" 2>/dev/null || { echo "$completion: not valid bash"; fail=1; }
doc="$prefix/share/doc/ardel-servo"
for f in copyright README.md; do
    [ -f "$doc/$f" ] || missing "share/doc/ardel-servo/$f"
done
grep -q '^License: GPL-3.0-or-later$' "$doc/copyright" 2>/dev/null || { echo "copyright: not GPL-3.0-or-later"; fail=1; }
if [ "$with_qt" = ON ]; then
    [ -f "$prefix/share/metainfo/invalid.ardel.servo.metainfo.xml" ] || missing "share/metainfo/invalid.ardel.servo.metainfo.xml"
    icons="$prefix/share/icons/hicolor"
    [ -f "$icons/scalable/apps/ardel-servo.svg" ] || missing "share/icons/hicolor/scalable/apps/ardel-servo.svg"
    for size in 16 22 24 32 48 64 128 256; do
        png="$icons/${size}x${size}/apps/ardel-servo.png"
        if [ -f "$png" ]; then
            file -b "$png" | grep -q "PNG image data, $size x $size," || { echo "$png: not $size x $size"; fail=1; }
        else
            missing "share/icons/hicolor/${size}x${size}/apps/ardel-servo.png"
        fi
    done
fi
ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/ardelctl" --version | grep -q '^ardelctl ' ||
    { echo "the installed ardelctl does not run"; fail=1; }
exit $fail
