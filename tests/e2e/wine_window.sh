#!/usr/bin/env bash
# The Windows program under Wine on Xvfb: the picture at the same pixels as on Linux, the
# Chinese caption, the trace, closing, and the missing-file box; and GDI's line pixels, which
# our Linux raster must set exactly.
# usage: wine_window.sh TRACKCHART_EXE WIN_TOOL_EXE TRACKCHART_EXPORT TRACKCHART_TRACE RASTER_LINES
source "$(dirname "$0")/x_session.sh"
exe=$(realpath "$1")
win_tool=$(realpath "$2")
export_tool=$(realpath "$3")
trace_tool=$(realpath "$4")
raster_lines=$(realpath "$5")
sample_track=$(realpath "$(dirname "$0")/../../examples/plt.plt")
start_xvfb

# The 64-bit loader and the server, wherever the installed packages put them (Debian keeps the
# loader out of PATH).
wine=$(command -v wine64 || dpkg -L wine64 2> /dev/null | grep -m 1 '/wine64$' || true)
[ -n "$wine" ] && [ -x "$wine" ] || fail "no 64-bit Wine loader: install the wine64 package"
wineserver=$(command -v wineserver || dpkg -L libwine 2> /dev/null | grep -m 1 '/wineserver$' || true)
[ -n "$wineserver" ] || fail "no wineserver: install the wine package"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap 'stop_wine; cleanup' EXIT
"$wine" wineboot -i > "$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 3 "$work/wineboot.log")"
tool() { "$wine" "$win_tool" "$@"; }

echo "== the chart at 640x480"
mkdir "$work/run"
cd "$work/run"
write_track plt.plt 0.01
"$wine" "$exe" > "$work/trace.txt" 2> "$work/stderr.txt" &
pid=$!
tool wait-window
caption=$(tool caption | tr -d '\r')
[ "$caption" = "轨迹的 速度-时间 曲线 made by the trackchart developers" ] ||
  fail "caption reads \"$caption\""
tool set-client 640 480
read -r ox oy < <(tool client-origin | tr -d '\r')
for _ in $(seq 50); do
  import -window root -crop "640x480+$ox+$oy" +repage "$work/shot.png"
  [ "$(pixel "$work/shot.png" 560 100)" = 000000 ] && break
  sleep 0.2
done
check_picture "$work/shot.png" plt.plt 640 480

echo "== closing the window"
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "closing ended with exit code $exit_status"
check_trace "$work/trace.txt" plt.plt

echo "== a reader that stops reading"
# The sample's trace fills the pipe at once; the reader holds it open and never reads. The
# window must still appear, answer and close.
cp "$sample_track" plt.plt
rm -f "$work/stall"
mkfifo "$work/stall"
exec 7<> "$work/stall"
"$wine" "$exe" > "$work/stall" 2> /dev/null &
pid=$!
tool wait-window || fail "a stalled reader kept the window from appearing"
tool set-client 600 450
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "a stalled reader: exit code $exit_status"
exec 7>&-
write_track plt.plt 0.01

echo "== started without standard handles, as from Explorer"
result=$(tool run-without-handles "Z:${exe//\//\\}" | tr -d '\r') ||
  fail "without standard handles: $result"
echo "$result"

echo "== line pixels: GDI's and ours"
# Every slope and direction around one point and from four start parities (the pixel taken at
# a tie, the last pixel left out), lines reaching far outside the bitmap, and polylines. Far
# lines span less than 2^28 pixels: from 2^28 on Wine's integer arithmetic overflows, where
# Windows itself draws nothing (it takes coordinates up to 2^27 only).
awk 'BEGIN {
  for (dx = -24; dx <= 24; dx++) for (dy = -24; dy <= 24; dy++) print 50, 50, 50 + dx, 50 + dy
  for (s = 0; s < 4; s++) for (dx = -9; dx <= 9; dx++) for (dy = -9; dy <= 9; dy++)
    print 20 + s % 2, 20 + int(s / 2), 20 + s % 2 + dx, 20 + int(s / 2) + dy
  srand(5)
  r = 134217727
  print 50, 40, 50, -2000000000
  for (k = 0; k < 1500; k++) {
    if (k % 2) { x0 = int(rand() * 100); y0 = int(rand() * 100) }
    else { x0 = int((rand() * 2 - 1) * r); y0 = int((rand() * 2 - 1) * r) }
    printf "%.0f %.0f %.0f %.0f\n", x0, y0, (rand() * 2 - 1) * r, (rand() * 2 - 1) * r
  }
  for (k = 0; k < 300; k++) {
    n = 3 + int(rand() * 6); line = ""
    for (i = 0; i < n; i++) line = line sprintf("%.0f %.0f ", rand() * 140 - 20, rand() * 140 - 20)
    print line
  }
}' > "$work/lines.txt"
tool lines 100 100 < "$work/lines.txt" | tr -d '\r' > "$work/gdi-lines.txt"
"$raster_lines" 100 100 < "$work/lines.txt" > "$work/our-lines.txt"
[ "$(wc -l < "$work/gdi-lines.txt")" = "$(wc -l < "$work/lines.txt")" ] || fail "GDI drew no lines"
if ! cmp -s "$work/gdi-lines.txt" "$work/our-lines.txt"; then
  first=$(cmp "$work/gdi-lines.txt" "$work/our-lines.txt" | sed -n 's/.* line \([0-9]*\)$/\1/p' || true)
  fail "line $first differs: $(sed -n "${first}p" "$work/lines.txt")"
fi
echo "$(wc -l < "$work/lines.txt") lines and polylines: the same pixels"

echo "== the plot interior, pixel for pixel"
# The frame's inside holds nothing but lines: Wine's GDI and our raster must set the same pixels.
cd "$work/run"
for kind in sample spikes zero-steps far; do
  if [ "$kind" = sample ]; then
    cp "$sample_track" plt.plt
  else
    write_rough_track plt.plt "$kind"
  fi
  "$wine" "$exe" > /dev/null 2>&1 &
  pid=$!
  tool wait-window
  for size in 800x600 801x603; do
    w=${size%x*} h=${size#*x}
    tool set-client "$w" "$h"
    read -r ox oy < <(tool client-origin | tr -d '\r')
    for _ in $(seq 50); do
      import -window root -crop "${w}x${h}+$ox+$oy" +repage "$work/shot.png"
      [ "$(pixel "$work/shot.png" $((w - 80)) $((h / 2)))" = 000000 ] && break
      sleep 0.2
    done
    "$export_tool" --size "$size" -o "$work/export.png" plt.plt
    inside="$((w - 121))x$((h - 61))+41+21"
    convert "$work/shot.png" -crop "$inside" +repage "$work/shot-inside.png"
    convert "$work/export.png" -crop "$inside" +repage "$work/export-inside.png"
    differing=$(compare -metric AE "$work/shot-inside.png" "$work/export-inside.png" null: 2>&1 || true)
    echo "$kind at $size: $differing differing pixels"
    [ "$differing" = 0 ] || fail "$kind at $size: $differing pixels differ inside the frame"
  done
  tool close
  wait_for_exit "$pid"
done

echo "== a track named on the command line, from an empty folder"
mkdir "$work/empty"
cd "$work/empty"
write_track "$work/named walk.plt" 0.003
"$wine" "$exe" "Z:${work//\//\\}\\named walk.plt" > "$work/named-trace.txt" 2> /dev/null &
pid=$!
tool wait-window
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "a named track: exit code $exit_status"
check_trace "$work/named-trace.txt" "$work/named walk.plt"

echo "== no track file"
"$wine" "$exe" > /dev/null 2>&1 &
pid=$!
text=$(tool wait-box fts | tr -d '\r')
[ "$text" = "can't open plt" ] || fail "the box says \"$text\""
tool dismiss-box fts
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "dismissing the box ended with exit code $exit_status"
echo "all Windows checks passed"
