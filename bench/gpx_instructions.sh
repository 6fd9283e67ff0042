#!/usr/bin/env bash
# Counts the loads of XML tracks with callgrind: the real track (or, without it, the generated
# walk of 7075 fixes) written as a phone's GPX and as a watch's TCX.
#   - per repeated message of a window whose GPX does not change, held to LIMIT;
#   - per point of a full GPX load, held to POINT_LIMIT;
#   - per point of a full TCX load, held to TCX_RATIO times the GPX point's;
#   - full loads after the first allocate nothing: 11 loads allocate what 1 does.
# usage: gpx_instructions.sh TRACKCHART_TRACE TRACK LIMIT [POINT_LIMIT [TCX_RATIO]]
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
bash "$here/plt_to_xml.sh" gpx "$track" "$work/walk.gpx"
bash "$here/plt_to_xml.sh" tcx "$track" "$work/walk.tcx"
echo "GPX of $(grep -c '<trkpt' "$work/walk.gpx") points, $(stat -c %s "$work/walk.gpx") bytes;" \
  "TCX of $(stat -c %s "$work/walk.tcx") bytes"
bash "$here/count_instructions.sh" --repeated "$1" "$work/walk.gpx" "$3"
points=$(grep -c '<trkpt' "$work/walk.gpx")
trace_tool=$(realpath "$1")
cd "$work"
# A full load per point, and the heap allocations of 1 and 11 full loads of the file.
full() {
  cp "$1" plt.plt
  valgrind --tool=callgrind --callgrind-out-file="$work/full.$2" "$trace_tool" "$2" > /dev/null 2>&1
  grep -E '^summary:|^totals:' "$work/full.$2" | head -n 1 | awk '{print $2}'
}
allocations() {
  cp "$1" plt.plt
  valgrind --tool=memcheck "$trace_tool" "$2" 2>&1 > /dev/null |
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p'
}
status=0
for kind in gpx tcx; do
  per=$((($(full "walk.$kind" 11) - $(full "walk.$kind" 1)) / 10 / points))
  one=$(allocations "walk.$kind" 1)
  eleven=$(allocations "walk.$kind" 11)
  echo "a full $kind load: $per instructions per point; heap allocations: 1 load $one, 11 loads $eleven"
  if [ "$one" != "$eleven" ]; then
    echo "a full $kind load after the first allocates" >&2
    status=1
  fi
  if [ "$kind" = gpx ]; then
    gpx_per=$per
    if [ -n "${4:-}" ] && [ "$per" -gt "$4" ]; then
      echo "a GPX point above the limit of $4 instructions" >&2
      status=1
    fi
  elif [ -n "${5:-}" ] && awk -v t="$per" -v g="$gpx_per" -v r="$5" 'BEGIN { exit !(t > g * r) }'; then
    echo "a TCX point above $5 times a GPX point" >&2
    status=1
  fi
done
exit "$status"
