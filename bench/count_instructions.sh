#!/usr/bin/env bash
# Counts the instructions per fix and run of the track pipeline with callgrind: the difference
# between 11 runs and 1 run, divided by 10 runs and by the number of fixes, trace to /dev/null.
# usage: count_instructions.sh TRACKCHART_TRACE TRACK [LIMIT]
# With LIMIT, exits non-zero when the figure is above it. Without a file at TRACK the count runs
# on a track of 5000 fixes written here, shaped as a logger writes them: six decimals of
# latitude and longitude, whole feet, ten decimals of a day a few seconds apart, date and time.
set -euo pipefail
limit=${3:-}
trace_tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  cp "$2" "$work/plt.plt"
else
  echo "no track at $2: counting on a generated track of 5000 fixes"
  awk 'BEGIN {
    srand(7)
    printf "Generated trajectory\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    printf "0,2,255,My Track,0,0,2,8421376\r\n0\r\n"
    lat = 40.013812; lon = 116.306483; day = 39745.9889467593; feet = 156
    for (i = 0; i < 5000; i++) {
      seconds = day * 86400 - 39745 * 86400
      printf "%.6f,%.6f,0,%d,%.10f,2008-10-%02d,%02d:%02d:%02d\r\n", lat, lon, feet, day,
        24 + int(seconds / 86400), int(seconds / 3600) % 24, int(seconds / 60) % 60, int(seconds) % 60
      lat += (rand() - 0.45) * 0.0001; lon += (rand() - 0.5) * 0.0001
      feet += int((rand() - 0.5) * 20); day += (1 + int(rand() * 5)) / 86400
    }
  }' > "$work/plt.plt"
fi
cd "$work"
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out.$1" "$trace_tool" "$1" > /dev/null 2> "$work/log.$1"
  grep -E '^summary:|^totals:' "$work/out.$1" | head -n 1 | awk '{print $2}'
}
one=$(count 1)
eleven=$(count 11)
fixes=$(awk 'NR > 6 && /\n?/ {n++} END {print (n > 5000 ? 5000 : n)}' plt.plt)
per=$(( (eleven - one) / 10 / fixes ))
echo "instructions: 1 run $one, 11 runs $eleven, fixes $fixes: $per per fix per run"
# No heap allocation inside the pipeline: 11 runs allocate what 1 run does.
allocations() {
  valgrind --tool=memcheck "$trace_tool" "$1" 2>&1 > /dev/null | sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p'
}
allocs_one=$(allocations 1)
allocs_eleven=$(allocations 11)
echo "heap allocations: 1 run $allocs_one, 11 runs $allocs_eleven"
if [ "$allocs_one" != "$allocs_eleven" ]; then
  echo "the pipeline allocates on every run" >&2
  exit 1
fi
if [ -n "$limit" ] && [ "$per" -gt "$limit" ]; then
  echo "above the limit of $limit instructions per fix per run" >&2
  exit 1
fi
