#!/usr/bin/env bash
# The real program in a real X window on Xvfb: the picture, following the file, closing, and
# the missing-file box.
# usage: linux_window.sh TRACKCHART TRACKCHART_EXPORT TRACKCHART_TRACE X_CLOSE_WINDOW
source "$(dirname "$0")/x_session.sh"
trackchart=$(realpath "$1")
export_tool=$(realpath "$2")
trace_tool=$(realpath "$3")
x_close=$(realpath "$4")
start_xvfb

echo "== the chart, following the file"
mkdir "$work/run"
cd "$work/run"
write_track plt.plt 0.01
"$trackchart" > "$work/trace.txt" 2> "$work/stderr.txt" &
pid=$!
id=$(wait_for_window --class SineWave)
xdotool windowsize "$id" 640 480
shoot "$id" "$work/first.png" 640
check_picture "$work/first.png" plt.plt 640 480
cp plt.plt "$work/first.plt"
write_track plt.plt 0.002
xdotool windowsize "$id" 700 500
sleep 0.3
shoot "$id" "$work/second.png" 700
check_picture "$work/second.png" plt.plt 700 500
"$export_tool" --size 700x500 -o "$work/old.svg" "$work/first.plt"
[ "$(grep -c polyline "$work/old.svg")" -ge 1 ] || fail "no curve exported"
if cmp -s <(grep polyline "$work/old.svg") <(grep polyline "$work/chart.svg"); then
  fail "the edit did not change the curve"
fi

echo "== closing the window"
"$x_close" "$id"
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "closing ended with status $exit_status: $(cat "$work/stderr.txt")"
check_trace "$work/trace.txt" "$work/first.plt" plt.plt

echo "== no track file"
mkdir "$work/empty"
cd "$work/empty"
"$trackchart" > /dev/null 2> "$work/stderr.txt" &
pid=$!
box=$(wait_for_window --name "^fts$") || fail "no box: $(cat "$work/stderr.txt")"
if [ -n "$(xdotool search --onlyvisible --class SineWave 2>/dev/null || true)" ]; then
  fail "a chart window shows before the box is dismissed"
fi
import -window "$box" "$work/box.png"
sleep 0.3
xdotool keydown --window "$box" Return
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "dismissing the box ended with status $exit_status"

echo "== no X display"
status=0
DISPLAY=:999 "$trackchart" > /dev/null 2> "$work/stderr.txt" || status=$?
[ "$status" -ne 0 ] || fail "without a display the program reported success"
grep -q "X display" "$work/stderr.txt" || fail "without a display nothing was said"

echo "all window checks passed"
