#!/usr/bin/env bash
# Measures the figures and limits that the README's "What it does not do" states (and
# the comment of examples/point_scatterers.m on its fs), on the Octave plug-ins of
# this build, prints them and holds the texts to them: each statement is found in
# the text by its own words and the measured figure compared with the one stated,
# so the run fails (status 1) when a text and the code part (about seven minutes):
#   bash bench/measure_readme.sh
# It builds the Octave plug-ins and the rect_probe test gateway (the library's
# double-precision CW method and direct transient pressure, the references for
# floatwave, lanewave and the T-cubed decomposition), then runs
# bench/octave/measure_readme.m in octave-cli.  The machine may be shared, so the
# timing figures (fftw threads) vary from run to run; what the README holds of them
# does not.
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
