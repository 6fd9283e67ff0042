#!/usr/bin/env bash
# The build keeps the layers: with the include folders a layer's target compiles with, its own
# headers and those of the layers below it are found, and a header of a layer above is not.
# usage: layers.sh CXX TRACK_INCLUDES CHART_INCLUDES (folders separated by ;)
set -euo pipefail
cxx=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# compiles INCLUDES HEADER: whether a file including HEADER compiles with those folders.
compiles() {
  local flags=()
  IFS=';' read -ra folders <<< "$1"
  for folder in "${folders[@]}"; do flags+=("-I$folder"); done
  printf '#include "%s"\n' "$2" | "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" -x c++ - 2> /dev/null
}
# layer|includes|header|found: yes when the header must be found, no when it must not.
cases=(
  "track|$2|track/track_reader.h|yes"
  "track|$2|chart/pixels.h|no"
  "track|$2|platform/win32.h|no"
  "track|$2|tools/stats_csv.h|no"
  "chart|$3|chart/pixels.h|yes"
  "chart|$3|track/track_table.h|yes"
  "chart|$3|platform/win32.h|yes"
  "chart|$3|tools/stats_csv.h|no"
)
for case in "${cases[@]}"; do
  IFS='|' read -r layer includes header found <<< "$case"
  if compiles "$includes" "$header"; then result=yes; else result=no; fi
  [ "$result" = "$found" ] || fail "$layer: $header found: $result, expected $found"
  echo "$layer: $header found: $result"
done
echo "the layers hold"
