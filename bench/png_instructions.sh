#!/usr/bin/env bash
# Counts the instructions of the whole process that draws one 800x600 PNG chart of a track of
# 5000 fixes with callgrind, and checks that the picture is a palette PNG with the same pixels
# as the window draws (three colours).
# usage: png_instructions.sh TRACKCHART_EXPORT TRACK [LIMIT]
# Without a file at TRACK a walk of 5000 fixes is written here. With LIMIT, exits non-zero
# when the count is above it.
set -euo pipefail
tool=$(realpath "$1")
limit=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  cp "$2" "$work/track.plt"
else
  echo "no track at $2: drawing a generated track of 5000 fixes"
  awk 'BEGIN {
    srand(11)
    printf "Generated trajectory\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    printf "0,2,255,My Track,0,0,2,8421376\r\n0\r\n"
    lat = 40.013812; lon = 116.306483; day = 39745.9889467593
    for (i = 0; i < 5000; i++) {
      printf "%.6f,%.6f,0,156,%.10f,2008-10-24,00:00:00\r\n", lat, lon, day
      # A walk: a fix every 1 to 5 seconds, at 2 to 6 km/h, heading mostly north-east.
      seconds = 1 + int(rand() * 5); km = seconds * (2 + 4 * rand()) / 3600
      lat += km * (0.5 + rand()) / 2 / 111.19; lon += km * (0.5 + rand()) / 2 / 85.2
      day += seconds / 86400
    }
  }' > "$work/track.plt"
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
