#!/usr/bin/env bash
# Counts a full load of a watch's FIT walk of 7,000 records with callgrind, trace included:
# instructions per record (the difference between 11 loads and 1, over 10 loads), held to LIMIT.
# usage: fit_instructions.sh TRACKCHART_TRACE WRITE_FIT_WALK [LIMIT]
set -euo pipefail
trace_tool=$(realpath "$1")
writer=$(realpath "$2")
limit=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
records=7000
"$writer" plt.plt "$records"
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out.$1" "$trace_tool" "$1" > /dev/null \
    2> "$work/log.$1"
  grep -E '^summary:|^totals:' "$work/out.$1" | head -n 1 | awk '{print $2}'
}
one=$(count 1)
eleven=$(count 11)
per=$(((eleven - one) / 10 / records))
echo "FIT of $records records, $(stat -c %s plt.plt) bytes: 1 load $one, 11 loads $eleven:" \
  "$per per record"
if [ -n "$limit" ] && [ "$per" -gt "$limit" ]; then
  echo "above the limit of $limit instructions" >&2
  exit 1
fi
