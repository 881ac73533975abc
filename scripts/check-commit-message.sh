#!/usr/bin/env bash
# Checks one commit message (a file, as git's commit-msg hook gets it) or,
# with --range A..B, the message of every commit in the range: a subject of
# at most 72 characters, then a blank line and a body.
#   scripts/check-commit-message.sh FILE
#   scripts/check-commit-message.sh --range A..B
set -euo pipefail

check() {  # $1: what it is, stdin: the message
  local what=$1 subject blank body
  # Lines git drops (comments) do not count.
  local text
  text=$(grep -v '^#' || true)
  subject=$(printf '%s\n' "$text" | sed -n 1p)
  blank=$(printf '%s\n' "$text" | sed -n 2p)
  body=$(printf '%s\n' "$text" | sed -n '3,$p' | grep -c '[^[:space:]]' || true)
  local faults=()
  [ -n "$subject" ] || faults+=("no subject")
  [ ${#subject} -le 72 ] || faults+=("subject of ${#subject} characters (at most 72)")
  [ -z "$blank" ] || faults+=("no blank line after the subject")
  [ "$body" -gt 0 ] || faults+=("no body saying why")
  if [ ${#faults[@]} -gt 0 ]; then
    local f
    for f in "${faults[@]}"; do echo "$what: $f" >&2; done
    return 1
  fi
}

if [ "${1:-}" = "--range" ]; then
  status=0
  for c in $(git rev-list --no-merges "${2:?--range A..B}"); do
    git log -1 --format=%B "$c" | check "commit $(git rev-parse --short "$c")" || status=1
  done
  exit $status
fi
check "${1:?usage: check-commit-message.sh FILE | --range A..B}" <"$1"
