#!/bin/sh
# Each benchmark program answers --help and -h with its usage on stdout and
# exits 0 at once, running nothing (one still running after 5 s ran); an
# option it does not know ends it with status 2 and nothing on stdout.
#
#   check-help.sh [--pending NAME]... PROGRAM...
#
# A pending program (by file name) is one whose --help is being written: it is
# shown, not counted. Once it answers, or is gone, the check fails until it is
# taken off the list.
set -u
usage() { echo "usage: $0 [--pending NAME]... PROGRAM..." >&2; exit 2; }

pending=""
while [ $# -gt 0 ]; do
    case "$1" in
    --pending) [ $# -ge 2 ] || usage; pending="$pending $2"; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || usage

out=$(mktemp) && err=$(mktemp) || exit 2
trap 'rm -f "$out" "$err"' EXIT
status=0
seen_pending=""

# Why PROGRAM fails the check; nothing when it passes.
faults() {
    program=$1
    name=$(basename "$program")
    for flag in --help -h; do
        timeout 5 "$program" "$flag" >"$out" 2>"$err"
        rc=$?
        if [ "$rc" -eq 124 ]; then
            echo "$flag: still running after 5 s: it ran rather than answer"
            return
        fi
        [ "$rc" -eq 0 ] || echo "$flag: exit status $rc, not 0"
        first=$(sed -n '1p' "$out")
        case "$first" in
        usage*|Usage*|"$name"*) ;;
        *) echo "$flag: the output does not start with \"usage\" or \"$name\": \"$first\"" ;;
        esac
    done
    timeout 5 "$program" --no-such-option >"$out" 2>"$err"
    rc=$?
    [ "$rc" -eq 2 ] || echo "--no-such-option: exit status $rc, not 2"
    [ ! -s "$out" ] || echo "--no-such-option: wrote to stdout"
}

for program in "$@"; do
    name=$(basename "$program")
    why=$(faults "$program")
    case " $pending " in
    *" $name "*)
        seen_pending="$seen_pending $name"
        if [ -n "$why" ]; then
            echo "$name is pending: $(printf '%s\n' "$why" | head -n 1)"
        else
            echo "$name answers --help now: take it off the pending list" >&2
            status=1
        fi
        continue
        ;;
    esac
    if [ -n "$why" ]; then
        echo "$name:" >&2
        printf '%s\n' "$why" | sed 's/^/    /' >&2
        status=1
    fi
done
for name in $pending; do
    case " $seen_pending " in
    *" $name "*) ;;
    *) echo "$name is pending but not among the programs: take it off the pending list" >&2; status=1 ;;
    esac
done
[ "$status" -eq 0 ] && echo "every program answers --help ($# programs)"
exit "$status"
