#!/usr/bin/env bash
# What the input and range checks and the polls for an interrupt cost, against a
# reference commit whose plug-ins go without them (default f5a1237), on seven
# workloads (see bench/bench_check_costs.cpp): fluxchannels and glidechannels with
# a t-cubed pulse, echochannels with a Hanning pulse, warmfield, and the CW fields
# floatwave, lanewave and taperwave of the same array on 41 x 41 points.
#  - Instructions: valgrind's callgrind counts those inside mexFunction (both
#    calls of bench_check_costs) of this build's plug-ins and of the reference
#    plug-ins, both run through this build's host.  The run fails (status 1) when
#    the answers differ bit for bit or a ratio exceeds its limit: 1.02 for the
#    t-cubed workloads, 1.01 for the others.  Instruction counts
#    do not depend on the machine's load.
#  - Time in Octave: the least of three calls in each of alternating octave-cli
#    processes of the two builds, pinned to one core, three pairs; the median
#    ratio is printed (a figure only: a shared machine's load moves it).
# About ten minutes with 100 scatterers (the default) for the instructions and
# 1000 for the times:
#   bash bench/measure_check_costs.sh [scatterers [reference commit]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scatterers=${1:-100}
reference=${2:-f5a1237}
"$root/tools/install-deps" valgrind
workloads=(fluxchannels glidechannels echochannels warmfield floatwave lanewave taperwave)
"$root/tools/build" build -- bench_check_costs octave_plugins
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/reference" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git -C "$root" worktree add --detach "$work/reference" "$reference" >/dev/null
cmake -S "$work/reference" -B "$work/reference/build" -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF \
  -DQUARN_BENCH=OFF >/dev/null
cmake --build "$work/reference/build" -j "$(nproc)" \
  $(for w in "${workloads[@]}"; do printf -- '--target %s --target %s_octave ' "$w" "$w"; done) >/dev/null

count() {  # count NAME TAG [PLUG-IN FOLDER]
  valgrind --tool=callgrind --callgrind-out-file="$work/$2.$1.out" --toggle-collect=mexFunction \
    --collect-atstart=no "$root/build/bench/bench_check_costs" "$1" "$scatterers" ${3:+"$3"} >"$work/$2.$1.log" 2>&1
}
for w in "${workloads[@]}"; do
  count "$w" new &
  count "$w" reference "$work/reference/build/host-plugins" &
  wait
done

status=0
echo "Instructions inside mexFunction ($scatterers scatterers; reference $reference):"
printf '  %-14s %16s %16s %8s %6s\n' workload reference "this build" ratio limit
for w in "${workloads[@]}"; do
  old=$(awk '/^summary:/ {print $2}' "$work/reference.$w.out")
  new=$(awk '/^summary:/ {print $2}' "$work/new.$w.out")
  limit=1.01
  case $w in fluxchannels|glidechannels) limit=1.02 ;; esac
  ratio=$(awk -v a="$new" -v b="$old" 'BEGIN {printf "%.4f", a / b}')
  printf '  %-14s %16s %16s %8s %6s\n' "$w" "$old" "$new" "$ratio" "$limit"
  if awk -v r="$ratio" -v l="$limit" 'BEGIN {exit !(r > l)}'; then
    echo "  $w: the checks cost more than the limit" >&2
    status=1
  fi
  if [ "$(grep -o 'output hash .*' "$work/reference.$w.log")" != "$(grep -o 'output hash .*' "$work/new.$w.log")" ]; then
    echo "  $w: the answers differ" >&2
    status=1
  fi
done

seconds() {  # seconds PLUG-IN FOLDER NAME: the least time of three calls in octave-cli
  QUARN_PLUGINS="$1" QUARN_ROOT="$root" taskset -c 0 timeout -k 10 900 octave-cli --no-gui --no-window-system -q \
    --norc --no-history --eval "r = getenv('QUARN_ROOT'); addpath(getenv('QUARN_PLUGINS'), fullfile(r, 'toolbox'), fullfile(r, 'bench', 'octave')); check_costs_time('$2', 1000, 3);"
}
echo "Seconds in Octave (1000 scatterers; least of 3 calls; each column the median of 3 pairs of processes):"
printf '  %-14s %10s %10s %8s\n' workload reference "this build" ratio
for w in "${workloads[@]}"; do
  pairs=()
  for k in 1 2 3; do
    old=$(seconds "$work/reference/build/octave" "$w")
    new=$(seconds "$root/build/octave" "$w")
    pairs+=("$old $new")
  done
  printf '%s\n' "${pairs[@]}" | awk -v w="$w" '
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) {t = a[i]; a[i] = a[j]; a[j] = t}
      return a[int((n + 1) / 2)]
    }
    {o[NR] = $1; n[NR] = $2; r[NR] = $2 / $1}
    END {printf "  %-14s %10.3f %10.3f %8.3f\n", w, median(o, NR), median(n, NR), median(r, NR)}'
done
exit $status
