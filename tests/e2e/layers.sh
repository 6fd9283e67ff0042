#!/usr/bin/env bash
# The build keeps the layers: with the include folders a layer's target compiles with, its own
# headers and those of the layers below it are found, and a header of a layer above is not. The
# chart's plot and panel include no Win32 header.
# usage: layers.sh CXX TRACK_INCLUDES CHART_INCLUDES (folders separated by ;)
set -euo pipefail
cxx=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# found INCLUDES HEADER: yes when a file including HEADER compiles with those folders, no when
# the compiler finds no such header; any other failure ends the check.
found() {
  local flags=() errors
  IFS=';' read -ra folders <<< "$1"
  for folder in "${folders[@]}"; do flags+=("-I$folder"); done
  if errors=$(printf '#include "%s"\n' "$2" | "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" -x c++ - 2>&1); then
    echo yes
  elif grep -q "'$2' file not found\|$2: No such file or directory" <<< "$errors"; then
    echo no
  else
    fail "$2 does not compile, for another reason than not being found: $errors"
  fi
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
  result=$(found "$includes" "$header")
  [ "$result" = "$found" ] || fail "$layer: $header found: $result, expected $found"
  echo "$layer: $header found: $result"
done
# The plot and the panel draw on the canvas alone: no Win32 header reaches them.
project=$(dirname "$0")/../..
IFS=';' read -ra folders <<< "$3"
flags=()
for folder in "${folders[@]}"; do flags+=("-I$folder"); done
for source in chart/chart_plot.cpp chart/statistics_panel.cpp; do
  headers=$("$cxx" -std=c++20 -fsyntax-only -H "${flags[@]}" "$project/$source" 2>&1 | grep '^\.' || true)
  [ -n "$headers" ] || fail "$source: no headers listed"
  ! grep -E 'win32|windows\.h|gbk_calls' <<< "$headers" || fail "$source reaches a Win32 header"
  echo "$source: no Win32 header"
done
# The track core includes no header of a system: every file it reads comes through the
# functions that platform/ makes for each system.
IFS=';' read -ra folders <<< "$2"
flags=()
for folder in "${folders[@]}"; do flags+=("-I$folder"); done
for source in "$project"/track/*.cpp; do
  headers=$("$cxx" -std=c++20 -fsyntax-only -H "${flags[@]}" "$source" 2>&1 | grep '^\.' || true)
  [ -n "$headers" ] || fail "$(basename "$source"): no headers listed"
  # Only the first level: what the file itself and the track's headers include.
  direct=$(grep -E '^\.{1,2} ' <<< "$headers" | grep -vE '/track/' || true)
  ! grep -E '/(fcntl|unistd|windows|io)\.h|/sys/' <<< "$direct" ||
    fail "$(basename "$source") includes a system's header"
done
echo "track/*.cpp: no system header"
echo "the layers hold"
