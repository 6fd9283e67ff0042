#!/usr/bin/env bash
# Peak memory of XML tracks against the track files of the same walks, measured as the largest
# resident set (GNU time's %M) of whole processes:
#   - a walk of FIXES fixes (default 650,000: a GPX of 62 MiB) as a track file and as a phone's
#     GPX, charted by the exporter, held to RATIO (default 2) times the track file's peak;
#   - the same in the window (when TRACKCHART is given and Xvfb is installed): the program
#     started on the walk, held as long as its window takes to show it, then closed;
#   - 66 MB of elements nested inside each other, named by the exporter under a limit of
#     400,000 KiB of address space.
# usage: xml_memory.sh TRACKCHART_EXPORT [TRACKCHART X_CLOSE_WINDOW [RATIO [FIXES]]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export_tool=$(realpath "$1")
window_tool=${2:+$(realpath "$2")}
x_close=${3:+$(realpath "$3")}
ratio=${4:-2}
fixes=${5:-650000}
work=$(mktemp -d)
xvfb=""
# Xvfb ends before the folder goes; a folder that cannot be removed leaves the status as it is.
source "$here/end_child.sh"
trap '[ -z "$xvfb" ] || end_child "$xvfb"
      rm -rf "$work" || echo "note: $work could not be removed" >&2' EXIT
cd "$work"
bash "$here/write_walk.sh" walk.plt "$fixes"
bash "$here/plt_to_xml.sh" gpx walk.plt walk.gpx
echo "walk of $fixes fixes: track file $(stat -c %s walk.plt) bytes, GPX $(stat -c %s walk.gpx) bytes"

# peak COMMAND...: the largest resident set of COMMAND, in KiB.
peak() {
  /usr/bin/time -f '%M' -o peak.txt "$@" > /dev/null 2> errors.txt || true
  tail -n 1 peak.txt
}
status=0
held() {  # held WHAT GPX_PEAK PLT_PEAK
  echo "$1: track file $3 KiB, GPX $2 KiB ($(awk -v g="$2" -v p="$3" 'BEGIN { printf "%.2f", g / p }') times)"
  if awk -v g="$2" -v p="$3" -v r="$ratio" 'BEGIN { exit !(g > p * r) }'; then
    echo "$1: the GPX takes more than $ratio times the track file's memory" >&2
    status=1
  fi
}
held "the exporter's chart" "$(peak "$export_tool" -o gpx.png walk.gpx)" "$(peak "$export_tool" -o plt.png walk.plt)"

if [ -n "$window_tool" ] && command -v Xvfb > /dev/null; then
  display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 1024x768x24 -noreset > /dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
  window_peak() {
    /usr/bin/time -f '%M' -o peak.txt "$window_tool" --no-trace "$1" > /dev/null 2>&1 &
    local timer=$! id=""
    for _ in $(seq 600); do
      id=$(xdotool search --onlyvisible --class SineWave 2> /dev/null | head -n 1 || true)
      [ -n "$id" ] && break
      sleep 0.1
    done
    [ -n "$id" ] || { echo "the window of $1 did not show" >&2; exit 1; }
    sleep 1  # the first paint
    "$x_close" "$id"
    wait "$timer" || true
    tail -n 1 peak.txt
  }
  held "the window" "$(window_peak walk.gpx)" "$(window_peak walk.plt)"
else
  echo "the window is not measured: no trackchart given, or no Xvfb"
fi

# A nest that a reader without a bound on its depth takes gigabytes for: named, in bounded memory.
awk 'BEGIN { printf "<gpx>"; for (i = 0; i < 22000000; i++) printf "<a>"; print "" }' > nest.gpx
start=$(date +%s%N)
nest_status=0
(ulimit -v 400000 && exec "$export_tool" --stats nest.gpx) > /dev/null 2> nest.txt || nest_status=$?
took=$((($(date +%s%N) - start) / 1000000))
echo "a nest of $(stat -c %s nest.gpx) bytes under ulimit -v 400000: status $nest_status in $took ms: $(cat nest.txt)"
grep -q "nested deeper than 64 elements" nest.txt || { echo "the nest is not named" >&2; status=1; }
exit "$status"
