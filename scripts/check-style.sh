#!/usr/bin/env bash
# The code's form, checked as ./test runs it:
#   - every C++ file of the repository as clang-format formats it (.clang-format);
#   - clang-tidy's findings of .clang-tidy (bugprone, performance, concurrency)
#     in the link, the simulated drive and the monitor, with the compile
#     commands of BUILD_DIR.
#   scripts/check-style.sh BUILD_DIR      (exit 1 on a deviation or a finding)
#   scripts/check-style.sh --fix          (formats every file in place)
set -euo pipefail
cd "$(dirname "$0")/.."

# The repository's files; without git (a tree copied out of it), every
# source outside the build folders.
in_git() { git rev-parse --is-inside-work-tree >/dev/null 2>&1; }
files() {  # PATTERN...
  if in_git; then
    git ls-files -- "$@"
  else
    local p args=()
    for p in "$@"; do args+=(-o -path "./$p"); done
    find . -path ./build -prune -o \( -false "${args[@]}" \) -type f -print | sed 's|^\./||' | sort
  fi
}
sources() { files '*.cpp' '*.h'; }

if [ "${1:-}" = "--fix" ]; then
  sources | xargs clang-format -i
  exit 0
fi
build=${1:?usage: scripts/check-style.sh BUILD_DIR | --fix}
[ -f "$build/compile_commands.json" ] || { echo "check-style: no $build/compile_commands.json" >&2; exit 2; }

status=0
if ! sources | xargs clang-format --dry-run --Werror 2>"$build/format-findings.txt"; then
  grep -E '^[^ ].*: (error|warning):' "$build/format-findings.txt" | cut -d: -f1 | sort -u |
    sed 's/^/check-style: not formatted: /' >&2
  echo "check-style: scripts/check-style.sh --fix formats them (see $build/format-findings.txt)" >&2
  status=1
fi

# One clang-tidy per file, as many at once as there are processors. The
# compiler's own warnings are the build's to report (GCC, with -Werror);
# clang would add its own reading of the build's -W flags, so -w.
if ! files 'link/*.cpp' 'sim/*.cpp' 'monitor/*.cpp' |
     xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --extra-arg=-w >"$build/tidy-findings.txt" 2>/dev/null; then
  grep -E ': (error|warning):' "$build/tidy-findings.txt" | sort -u >&2
  status=1
fi
[ $status -eq 0 ] && echo "check-style: formatted, and no clang-tidy findings"
exit $status
