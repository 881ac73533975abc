#!/usr/bin/env bash
# Whole-process figures: `ardelctl sweep` and `ardelctl read 1` started anew
# each time against the simulated drive on a pseudo-terminal, beside mbpoll
# (a libmodbus master) doing the same reads; median and range of the wall
# time over N runs. Prints figures, asserts nothing.
#
#   bench/whole_process.sh BUILD_DIR [BAUD] [RUNS]
#   BAUD 0 = unpaced (the line runs at 115200 then); default 115200
set -euo pipefail
build=${1:?usage: whole_process.sh BUILD_DIR [BAUD] [RUNS]}
baud=${2:-115200}
runs=${3:-15}
ardelctl=$build/cli/ardelctl
sim=$build/sim/ardel-drive-sim
line_baud=$baud
pace=(--pace)
if [ "$baud" = 0 ]; then line_baud=115200; pace=(); fi

out=$(mktemp)
"$sim" --baud "$line_baud" "${pace[@]}" > "$out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
port=$(head -1 "$out")

# Median, lowest and highest of RUNS wall times of a command, in milliseconds.
measure() {
  local times=() t0 t1
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
    printf "%9.1f %9.1f %9.1f", a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000 }'
}

label=$([ "$baud" = 0 ] && echo "unpaced" || echo "paced at $baud")
echo "Whole process, $label, $runs runs each: wall time in ms (median, lowest, highest)"
printf '%-34s %9s %9s %9s\n' "" median low high
printf '%-34s %s\n' "ardelctl read 1" "$(measure "$ardelctl" --port "$port" --baud "$line_baud" read 1)"
if command -v mbpoll > /dev/null; then
  # -0: addresses from 0; -1: one poll; -t 4: holding registers
  printf '%-34s %s\n' "mbpoll read 1" \
    "$(measure mbpoll -m rtu -a 1 -b "$line_baud" -P none -d 8 -s 1 -0 -t 4 -r 1 -c 1 -1 -q "$port")"
fi
printf '%-34s %s\n' "ardelctl sweep (165 reads)" "$(measure "$ardelctl" --port "$port" --baud "$line_baud" sweep)"
echo "(mbpoll reads one request per process; a sweep of 165 single reads has no one-process peer there)"
