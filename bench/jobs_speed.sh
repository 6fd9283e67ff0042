#!/usr/bin/env bash
# How much faster batches run on every core than on one: 2,000 charts and --stats of 20,000
# tracks (each the walk TRACK), with --jobs 1 and with the default, the best of three runs each.
# Timings: run it on a quiet machine. It checks nothing; it prints the times and their ratios.
# usage: jobs_speed.sh TRACKCHART_EXPORT TRACK
set -euo pipefail
tool=$(realpath "$1")
track=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$track" walk.plt
for i in $(seq 20000); do ln -s walk.plt "w$i.plt"; done
charts=$(for i in $(seq 2000); do echo "w$i.plt"; done)
stats=$(for i in $(seq 20000); do echo "w$i.plt"; done)
# best COMMAND...: the shortest of three runs, in seconds.
best() {
  local shortest=""
  for _ in 1 2 3; do
    rm -rf out
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    local took=$(((end - start) / 1000000))
    if [ -z "$shortest" ] || [ "$took" -lt "$shortest" ]; then shortest=$took; fi
  done
  echo "$shortest"
}
# shellcheck disable=SC2086
one=$(best "$tool" -j 1 -o out/ $charts)
# shellcheck disable=SC2086
all=$(best "$tool" -o out/ $charts)
echo "2000 charts: $one ms on one worker, $all ms on $(nproc): $(echo "scale=2; $one / $all" | bc) times as fast"
# shellcheck disable=SC2086
one=$(best "$tool" -j 1 --stats -o out.csv $stats)
# shellcheck disable=SC2086
all=$(best "$tool" --stats -o out.csv $stats)
echo "--stats of 20000 tracks: $one ms on one worker, $all ms on $(nproc): $(echo "scale=2; $one / $all" | bc) times as fast"
