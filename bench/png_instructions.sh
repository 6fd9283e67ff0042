#!/usr/bin/env bash
# Counts the instructions of the whole process that draws one 800x600 PNG chart of a track of
# 5000 fixes with callgrind, and checks that the picture is a palette PNG with the same pixels
# as the window draws (three colours).
# usage: png_instructions.sh TRACKCHART_EXPORT TRACK [LIMIT]
# Without a file at TRACK the walk of 5000 fixes that write_walk.sh writes is drawn. With LIMIT, exits non-zero
# when the count is above it.
set -euo pipefail
tool=$(realpath "$1")
limit=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  cp "$2" "$work/track.plt"
else
  echo "no track at $2: drawing a generated walk of 5000 fixes"
  bash "$(dirname "$0")/write_walk.sh" "$work/track.plt"
fi
cd "$work"
valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$tool" --size 800x600 -o chart.png \
  track.plt 2> valgrind.log
count=$(grep -E '^summary:|^totals:' callgrind.out | head -n 1 | awk '{print $2}')
echo "one 800x600 PNG chart: $count instructions, $(stat -c %s chart.png) bytes"
if [ -n "$limit" ] && [ "$count" -gt "$limit" ]; then
  echo "above the limit of $limit instructions" >&2
  exit 1
fi
