#!/usr/bin/env bash
# What a small call costs in Octave against a reference commit (default 3b3a0f0):
# one-point lanewave, floatwave and taperwave, warmfield on an 8 x 8 x 8 grid
# and the seven imaging plug-ins with one scatterer (bench/octave/
# small_calls_time.m), the loops of calls that parameter sweeps and
# optimisations make.  The reference's plug-ins are built in a temporary
# worktree.  Each of several octave-cli processes times both builds in turn,
# round after round (processor time per call; the ratio, this build's over the
# reference's, taken within each round and its median over the rounds); the
# median of each call's ratio over the processes is printed, and the run fails
# (status 1) when one exceeds 1.05.  About three minutes besides the builds:
#   bash bench/measure_small_calls.sh [reference commit [processes [rounds]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=${1:-3b3a0f0}
processes=${2:-3}
rounds=${3:-15}
limit=1.05
for n in "$processes" "$rounds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "processes and rounds must be positive whole numbers, not '$n'" >&2; exit 2; }
done
"$root/tools/install-deps"
plugins=(lanewave floatwave taperwave warmfield echoduet echochannels echosum glideduet glidechannels glidesum
         fluxchannels)
"$root/tools/build" build -- octave_plugins
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/reference" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git -C "$root" worktree add --detach "$work/reference" "$reference" >/dev/null
cmake -S "$work/reference" -B "$work/reference/build" -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF \
  -DQUARN_BENCH=OFF >/dev/null
cmake --build "$work/reference/build" -j "$(nproc)" $(for p in "${plugins[@]}"; do printf -- '--target %s_octave ' "$p"; done) \
  >/dev/null
# Both builds' plug-ins are timed from sibling folders of names of one length:
# one plug-in file timed from two folders elsewhere differs by up to 5 % in a
# 20 us call.
mkdir "$work/old" "$work/new"
for p in "${plugins[@]}"; do
  cp "$work/reference/build/octave/$p.mex" "$work/old/"
  cp "$root/build/octave/$p.mex" "$work/new/"
done

for k in $(seq "$processes"); do
  QUARN_OLD="$work/old" QUARN_NEW="$work/new" QUARN_ROOT="$root" \
    timeout -k 10 900 octave-cli --no-gui --no-window-system -q --norc --no-history --eval \
    "r = getenv('QUARN_ROOT'); addpath(fullfile(r, 'toolbox'), fullfile(r, 'bench', 'octave')); small_calls_time({getenv('QUARN_OLD'), getenv('QUARN_NEW')}, $rounds);" \
    >"$work/times.$k"
done

echo "Processor time per call in Octave (medians of $rounds rounds in each of $processes processes; reference $reference):"
printf '  %-14s %12s %12s %8s\n' call reference "this build" ratio
cat "$work"/times.* | awk -v limit="$limit" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) {t = a[i]; a[i] = a[j]; a[j] = t}
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    if (!($1 in count)) order[++names] = $1
    k = ++count[$1]
    old[$1, k] = $2; new[$1, k] = $3; ratio[$1, k] = $4
  }
  END {
    status = 0
    for (i = 1; i <= names; i++) {
      w = order[i]; n = count[w]
      for (k = 1; k <= n; k++) {o[k] = old[w, k]; m[k] = new[w, k]; r[k] = ratio[w, k]}
      mr = median(r, n)
      printf "  %-14s %10.1f us %10.1f us %8.3f\n", w, 1e6 * median(o, n), 1e6 * median(m, n), mr
      if (mr > limit) {
        printf "  %s: a small call costs more than %s times the reference\n", w, limit > "/dev/stderr"
        status = 1
      }
    }
    exit status
  }'
