#!/usr/bin/env bash
# Instructions of trackchart-export --by month --stats against --stats over the same generated
# walks (WALKS of them, 20000 unless told; 60 fixes each, a walk a day), both counted with
# callgrind in one run of this script.
# usage: season_instructions.sh TRACKCHART_EXPORT [RATIO [WALKS]]
# With RATIO, exits non-zero when the season costs more than RATIO times the statistics.
set -euo pipefail
export_tool=$(realpath "$1")
ratio=${2:-}
walks=${3:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -v walks="$walks" 'BEGIN {
  srand(2)
  for (t = 1; t <= walks; t++) {
    file = sprintf("walk%05d.plt", t)
    printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n" > file
    printf "Reserved 3\r\n0,2,255,Walk,0,0,2,8421376\r\n0\r\n" > file
    lat = 39.9 + rand() / 10; lon = 116.3 + rand() / 10; day = 40000 + t + rand() / 2
    for (i = 0; i < 60; i++) {
      lat += (rand() - 0.3) * 0.0002; lon += (rand() - 0.5) * 0.0002; day += 30 / 86400
      printf "%.6f,%.6f,0,%d,%.10f\r\n", lat, lon, 100 + int(rand() * 50), day > file
    }
    close(file)
  }
}'

count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > /dev/null 2> "$work/log"
  grep -E '^summary:|^totals:' "$work/callgrind.out" | head -n 1 | awk '{print $2}'
}
stats=$(TZ=UTC0 count "$export_tool" --stats walk*.plt)
season=$(TZ=UTC0 count "$export_tool" --by month --stats walk*.plt)
echo "$walks walks: --stats $stats instructions, --by month --stats $season:" \
  "$(awk -v a="$season" -v b="$stats" 'BEGIN { printf "%.3f", a / b }') times"
if [ -n "$ratio" ] && ! awk -v a="$season" -v b="$stats" -v r="$ratio" 'BEGIN { exit !(a <= r * b) }'; then
  echo "the season costs more than $ratio times the statistics" >&2
  exit 1
fi
