#!/usr/bin/env bash
# How soon long calls of every plug-in act on Ctrl-C in Octave (see
# bench/octave/interrupt_latency.m): fails (status 1) when a signal that came in
# a plug-in's own work took more than a second to act; prints apart, as a
# figure, how long those took that came inside one of Octave's own fft, ifft or
# gradient called by name on a long column.  About six minutes:
#   bash bench/measure_interrupt_latency.sh [trials per call, default 4]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-4}
[[ "$trials" =~ ^[1-9][0-9]*$ ]] || { echo "trials must be a positive whole number" >&2; exit 2; }
"$root/tools/install-deps"
"$root/tools/build" build -- octave_plugins
QUARN_ROOT="$root" timeout -k 10 3600 octave-cli --no-gui --no-window-system -q --norc --no-history \
  --eval "r = getenv('QUARN_ROOT'); addpath(fullfile(r, 'build', 'octave'), fullfile(r, 'toolbox'), fullfile(r, 'bench', 'octave'), fullfile(r, 'tests', 'octave')); interrupt_latency($trials);"
