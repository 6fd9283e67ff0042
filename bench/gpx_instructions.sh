#!/usr/bin/env bash
# Counts a GPX file's loads with callgrind: the real track (or, without it, the generated walk
# of 7075 fixes) written as a phone's GPX. Per repeated message of a window whose file does not
# change, held to LIMIT; then per point of a full load, for the record.
# usage: gpx_instructions.sh TRACKCHART_TRACE TRACK LIMIT
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$2" ]; then
  track=$2
else
  echo "no track at $2: converting the generated walk of 7075 fixes"
  bash "$here/write_walk.sh" "$work/walk.plt" 7075
  track=$work/walk.plt
fi
bash "$here/plt_to_gpx.sh" "$track" "$work/walk.gpx"
echo "GPX of $(grep -c '<trkpt' "$work/walk.gpx") points, $(stat -c %s "$work/walk.gpx") bytes"
bash "$here/count_instructions.sh" --repeated "$1" "$work/walk.gpx" "$3"
# A full load, per point, for the record: the XML reader allocates as it reads, so no bound on
# allocations here.
points=$(grep -c '<trkpt' "$work/walk.gpx")
trace_tool=$(realpath "$1")
cd "$work" && cp walk.gpx plt.plt
full() {
  valgrind --tool=callgrind --callgrind-out-file="$work/full.$1" "$trace_tool" "$1" > /dev/null 2>&1
  grep -E '^summary:|^totals:' "$work/full.$1" | head -n 1 | awk '{print $2}'
}
one=$(full 1)
eleven=$(full 11)
echo "a full load: $(((eleven - one) / 10 / points)) instructions per point"
