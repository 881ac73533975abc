#!/bin/sh
# cmake --install puts the programs, their manual pages and the bash
# completion where a Debian system looks for them.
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
        gzip -dc "$page" | grep -q "^\.SH \"SEE ALSO\"" || { echo "$page: no SEE ALSO section"; fail=1; }
    else
        missing "share/man/man1/$p.1.gz"
    fi
done
gzip -dc "$prefix/share/man/man1/ardelctl.1.gz" 2>/dev/null | grep -q '^\.SS scan' ||
    { echo "ardelctl.1: no section for scan"; fail=1; }
completion="$prefix/share/bash-completion/completions/ardelctl"
[ -f "$completion" ] || missing "share/bash-completion/completions/ardelctl"
bash -n "$completion" 2>/dev/null || { echo "$completion: not valid bash"; fail=1; }
ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/ardelctl" --version | grep -q '^ardelctl ' ||
    { echo "the installed ardelctl does not run"; fail=1; }
exit $fail
