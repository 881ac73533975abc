#!/bin/sh
# Every case of a parameterised test has a name a reader can tell apart:
# GoogleTest numbers the cases of a suite without a name generator (Suite/3)
# and prints a parameter it has no printer for as its bytes ("40-byte object
# <80-9A ...>"). This lists each test program's tests and fails on either.
#
#   check-case-names.sh [--pending SUITE]... PROGRAM...
#
# A pending suite (Prefix/Suite, as listed) is one whose names are being
# written: its cases are shown, not counted. Once it is named, or gone, the
# check fails until it is taken off the list.
set -u

pending=""
while [ $# -gt 0 ]; do
    case "$1" in
    --pending)
        [ $# -ge 2 ] || { echo "usage: $0 [--pending SUITE]... PROGRAM..." >&2; exit 2; }
        pending="$pending $2"
        shift 2
        ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--pending SUITE]... PROGRAM..." >&2; exit 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--pending SUITE]... PROGRAM..." >&2; exit 2; }

listing=$(mktemp) || exit 2
trap 'rm -f "$listing"' EXIT
status=0
seen_pending=""
for program in "$@"; do
    # A name given twice aborts the listing: that fails here too.
    if ! timeout 120 "$program" --gtest_list_tests >"$listing" 2>&1; then
        echo "$program --gtest_list_tests failed:" >&2
        tail -n 5 "$listing" >&2
        status=1
        continue
    fi
    # One line per unreadable case: PENDING|BAD, the suite, the line.
    found=$(awk -v pending="$pending" '
        BEGIN { n = split(pending, p, " "); for (i = 1; i <= n; i++) wait[p[i]] = 1 }
        /^[^ ]/ { suite = $1; sub(/\.$/, "", suite); next }
        {
            name = $1
            numbered = (index($0, "# GetParam()") > 0 && name ~ /\/[0-9]+$/) ||
                       (index($0, "# TypeParam") > 0 && suite ~ /\/[0-9]+$/)
            bytes = match($0, /# GetParam\(\) = [0-9]+-byte object/) > 0
            if (wait[suite])
                print "PENDING " suite " " (numbered || bytes ? "unnamed" : "named") " " $0
            else if (numbered || bytes)
                print "BAD " suite " " $0
        }' "$listing")
    bad=$(printf '%s\n' "$found" | grep '^BAD ' || true)
    if [ -n "$bad" ]; then
        echo "$program: cases without a readable name or parameter:" >&2
        printf '%s\n' "$bad" | sed 's/^BAD [^ ]* /    /' | cut -c1-160 >&2
        status=1
    fi
    for suite in $pending; do
        lines=$(printf '%s\n' "$found" | grep "^PENDING $suite " || true)
        [ -n "$lines" ] || continue
        seen_pending="$seen_pending $suite"
        if printf '%s\n' "$lines" | grep -q "^PENDING $suite unnamed "; then
            echo "$program: $suite is pending: $(printf '%s\n' "$lines" | grep -c " unnamed ") case(s) unnamed"
        else
            echo "$program: $suite is named now: take it off the pending list" >&2
            status=1
        fi
    done
done
for suite in $pending; do
    case " $seen_pending " in
    *" $suite "*) ;;
    *) echo "$suite is pending but no program lists it: take it off the pending list" >&2; status=1 ;;
    esac
done
[ "$status" -eq 0 ] && echo "every parameterised case has a name and a printed parameter ($# programs)"
exit "$status"
