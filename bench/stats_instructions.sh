#!/usr/bin/env bash
# Instructions per fix of trackchart-export --stats over 1,000 generated tracks of 1,000 fixes,
# against the per-message pipeline's own instructions per fix on one of them (11 runs less 1
# run, a tenth, with its trace to /dev/null), both counted with callgrind.
# usage: stats_instructions.sh TRACKCHART_EXPORT TRACKCHART_TRACE [RATIO]
# With RATIO, exits non-zero when the statistics cost more than RATIO times the pipeline.
set -euo pipefail
export_tool=$(realpath "$1")
trace_tool=$(realpath "$2")
ratio=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Walks of 1,000 fixes five seconds apart, each with its own pace and heading.
awk 'BEGIN {
  srand(1)
  for (t = 1; t <= 1000; t++) {
    file = sprintf("track%04d.plt", t)
    printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n" > file
    printf "Reserved 3\r\n0,2,255,Walk,0,0,2,8421376\r\n0\r\n" > file
    lat = 39.9 + rand() / 10; lon = 116.3 + rand() / 10; day = 40000 + t
    for (i = 0; i < 1000; i++) {
      lat += (rand() - 0.3) * 0.0001; lon += (rand() - 0.5) * 0.0001; day += 5 / 86400
      printf "%.6f,%.6f,0,%d,%.10f,2009-07-06,09:00:00\r\n", lat, lon, 100 + int(rand() * 50), day > file
    }
    close(file)
  }
}'

count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > /dev/null 2> "$work/log"
  grep -E '^summary:|^totals:' "$work/callgrind.out" | head -n 1 | awk '{print $2}'
}
stats=$(count "$export_tool" --stats track*.plt)
stats_per_fix=$((stats / 1000000))
cp track0001.plt plt.plt
one=$(count "$trace_tool" 1)
eleven=$(count "$trace_tool" 11)
pipeline_per_fix=$(((eleven - one) / 10 / 1000))
echo "statistics of 1000 tracks of 1000 fixes: $stats_per_fix instructions per fix;" \
  "the pipeline: $pipeline_per_fix per fix"
if [ -n "$ratio" ] && ! awk -v s="$stats_per_fix" -v p="$pipeline_per_fix" -v r="$ratio" \
  'BEGIN { exit !(s <= r * p) }'; then
  echo "the statistics cost more than $ratio times the pipeline" >&2
  exit 1
fi
