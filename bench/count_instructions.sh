#!/usr/bin/env bash
# Counts the instructions per fix and run of the track pipeline with callgrind: the difference
# between 11 runs and 1 run, divided by 10 runs and by the number of fixes, trace to /dev/null.
# usage: count_instructions.sh TRACKCHART_TRACE TRACK [LIMIT]
# With LIMIT, exits non-zero when the figure is above it. Without a file at TRACK the count runs
# on the walk of 5000 fixes that write_walk.sh writes.
set -euo pipefail
limit=${3:-}
trace_tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  cp "$2" "$work/plt.plt"
else
  echo "no track at $2: counting on a generated walk of 5000 fixes"
  bash "$(dirname "$0")/write_walk.sh" "$work/plt.plt"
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
