#!/usr/bin/env bash
# Measures the figures that the README's "What it does not do" states, on the Octave
# plug-ins of this build, and prints them (a few minutes):
#   bash bench/measure_readme.sh
# It builds the Octave plug-ins and the rect_probe test gateway (the library's
# double-precision CW method, the reference for floatwave and lanewave), then runs
# bench/octave/measure_readme.m in octave-cli.  The machine is shared, so the timing
# figures (fftw threads) vary from run to run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps"
"$root/tools/build" build -- octave_plugins rect_probe_octave
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The project folder reaches Octave through the environment, so any path works.
QUARN_ROOT="$root" timeout -k 10 1200 octave-cli --no-gui --no-window-system -q --norc --no-history \
  --eval "r = getenv('QUARN_ROOT'); addpath(fullfile(r, 'build', 'octave'), fullfile(r, 'build', 'octave-tests'), fullfile(r, 'toolbox'), fullfile(r, 'bench', 'octave'), fullfile(r, 'tests', 'octave')); measure_readme();"
