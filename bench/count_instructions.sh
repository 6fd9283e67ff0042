#!/usr/bin/env bash
# Counts the instructions of the track pipeline with callgrind: the difference between 11 runs
# and 1 run, divided by 10 runs, trace to /dev/null.
# usage: count_instructions.sh [--repeated] TRACKCHART_TRACE TRACK [LIMIT [FIXES]]
# Per fix and run, every run a full load; with --repeated, per message of a window whose file
# does not change (loads kept, each repeating the one before). With LIMIT, exits non-zero when
# the figure is above it. With FIXES, the track is cut to its first FIXES fixes. Without a file
# at TRACK the count runs on the walk of FIXES (default 5000) fixes that write_walk.sh writes.
set -euo pipefail
repeated=""
if [ "${1:-}" = "--repeated" ]; then
  repeated="--keep"
  shift
fi
limit=${3:-}
cut_to=${4:-}
trace_tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  if [ -n "$cut_to" ]; then
    head -n $((6 + cut_to)) "$2" > "$work/plt.plt"
  else
    cp "$2" "$work/plt.plt"
  fi
else
  echo "no track at $2: counting on a generated walk of ${cut_to:-5000} fixes"
  bash "$(dirname "$0")/write_walk.sh" "$work/plt.plt" "${cut_to:-5000}"
fi
cd "$work"
count() {
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file="$work/out.$1" "$trace_tool" $repeated "$1" \
    > /dev/null 2> "$work/log.$1"
  grep -E '^summary:|^totals:' "$work/out.$1" | head -n 1 | awk '{print $2}'
}
one=$(count 1)
eleven=$(count 11)
fixes=$(awk 'NR > 6 && /\n?/ {n++} END {print (n > 100000 ? 100000 : n)}' plt.plt)
if [ -n "$repeated" ]; then
  # The repeated messages alone: a dump of the counts after every load; each of dumps 3 to 11
  # holds one message (the rest of the one before, then a repeated load), dump 2 the first
  # message's metrics and dump 1 its full load. (A full load's cost may differ from process to
  # process: the XML reader salts its hash tables at random.)
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --dump-after='*LoadFile*' --callgrind-out-file="$work/dumps" \
    "$trace_tool" $repeated 11 > /dev/null 2> "$work/log.dumps"
  repeats=0
  for part in $(seq 3 11); do
    got=$(grep -E '^summary:|^totals:' "$work/dumps.$part" | head -n 1 | awk '{print $2}')
    [ -n "$got" ] || { echo "no count after load $part" >&2; exit 1; }
    repeats=$((repeats + got))
  done
  per=$((repeats / 9))
  echo "instructions: 1 run $one, 11 runs $eleven, fixes $fixes: $per per repeated message"
else
  per=$(((eleven - one) / 10 / fixes))
  echo "instructions: 1 run $one, 11 runs $eleven, fixes $fixes: $per per fix per run"
fi
# No heap allocation inside the pipeline: 11 runs allocate what 1 run does.
allocations() {
  # shellcheck disable=SC2086
  valgrind --tool=memcheck "$trace_tool" $repeated "$1" 2>&1 > /dev/null |
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p'
}
allocs_one=$(allocations 1)
allocs_eleven=$(allocations 11)
echo "heap allocations: 1 run $allocs_one, 11 runs $allocs_eleven"
if [ "$allocs_one" != "$allocs_eleven" ]; then
  echo "the pipeline allocates on every run" >&2
  exit 1
fi
if [ -n "$limit" ] && [ "$per" -gt "$limit" ]; then
  echo "above the limit of $limit instructions" >&2
  exit 1
fi
