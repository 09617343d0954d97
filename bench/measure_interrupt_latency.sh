#!/usr/bin/env bash
# How soon long calls of every plug-in act on Ctrl-C in Octave (see
# bench/octave/interrupt_latency.m): fails (status 1) when a signal that came in
# a plug-in's own work took more than a second to act, or when a call's own work
# or one of its calls by name got no signal; prints apart, as a figure, how long
# those took that came inside one of Octave's own fft, ifft or gradient called
# by name on a long column.  Each call first runs alone for up to a probe's
# seconds, which places its signals within what this machine takes.  About
# twenty minutes:
#   bash bench/measure_interrupt_latency.sh [trials per call, default 4 [probe's seconds, default 60]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-4}
cap=${2:-60}
[[ "$trials" =~ ^[1-9][0-9]*$ ]] || { echo "trials must be a positive whole number" >&2; exit 2; }
[[ "$cap" =~ ^[1-9][0-9]*$ ]] || { echo "the probe's seconds must be a positive whole number" >&2; exit 2; }
"$root/tools/install-deps"
"$root/tools/build" build -- octave_plugins
QUARN_ROOT="$root" timeout -k 10 $((3600 + 20 * cap)) octave-cli --no-gui --no-window-system -q --norc --no-history \
  --eval "r = getenv('QUARN_ROOT'); addpath(fullfile(r, 'build', 'octave'), fullfile(r, 'toolbox'), fullfile(r, 'bench', 'octave'), fullfile(r, 'tests', 'octave')); interrupt_latency($trials, $cap);"
