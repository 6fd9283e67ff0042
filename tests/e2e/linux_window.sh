#!/usr/bin/env bash
# The real program in a real X window on Xvfb: the picture, following the file, closing, and
# the missing-file box.
# usage: linux_window.sh TRACKCHART TRACKCHART_EXPORT X_CLOSE_WINDOW DISPLAY_NUMBER
source "$(dirname "$0")/x_session.sh"
trackchart=$(realpath "$1")
export_tool=$(realpath "$2")
x_close=$(realpath "$3")
start_xvfb "$4"

# write_track FILE LATITUDE_STEP: ten fixes 15 minutes apart, walking north.
write_track() {
  {
    printf 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n'
    printf 'Reserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n'
    for i in $(seq 0 10); do
      awk -v i="$i" -v step="$2" 'BEGIN { printf "%.6f,116.300000,0,100,%.10f\r\n", 40 + i * step * (1 + (i % 3) / 4), 40000 + i / 96 }'
    done
  } > "$1"
}

# check_picture SHOT TRACK WIDTH HEIGHT: frame, speed grid, curve vertices and panel.
check_picture() {
  local shot=$1 track=$2 w=$3 h=$4
  local size
  size=$(identify -format '%wx%h' "$shot")
  [ "$size" = "${w}x${h}" ] || fail "screenshot is $size, not ${w}x${h}"
  [ "$(pixel "$shot" 40 200)" = 000000 ] || fail "no frame at x = 40"
  [ "$(pixel "$shot" $((w - 80)) 200)" = 000000 ] || fail "no frame at x = W - 80"
  [ "$(pixel "$shot" 39 200)" = ffffff ] || fail "left of the frame is not white"
  local grid_y=$(((h - 40) - ((h - 60) * 1) / 10))
  [ "$(pixel "$shot" 300 "$grid_y")" = 000000 ] || fail "no 1 km/h line at y = $grid_y"
  # The curve passes through the vertices the export computes for the same size.
  "$export_tool" --size "${w}x${h}" -o "$work/chart.svg" "$track"
  local vertices
  vertices=$(sed -n 's/.*<polyline points="\([^"]*\)".*/\1/p' "$work/chart.svg" | tr ' ' '\n')
  local count=0
  for vertex in $(echo "$vertices" | head -n -1); do
    local x=${vertex%,*} y=${vertex#*,}
    if [ "$y" -ge 0 ] && [ "$y" -lt "$h" ]; then
      [ "$(pixel "$shot" "$x" "$y")" = 000000 ] || fail "curve misses vertex $x,$y"
      count=$((count + 1))
    fi
  done
  [ "$count" -ge 5 ] || fail "only $count vertices checked"
  local blue
  blue=$(count_blue "$shot" "80x400+$((w - 80))+0")
  [ "${blue%.*}" -gt 200 ] || fail "no blue panel ($blue blue pixels)"
}

# shoot ID FILE WIDTH: a screenshot of the window once it shows its frame at W - 80.
shoot() {
  for _ in $(seq 50); do
    import -window "$1" "$2" 2>/dev/null || true
    if [ -f "$2" ] && [ "$(pixel "$2" $(($3 - 80)) 100)" = 000000 ]; then return 0; fi
    sleep 0.1
  done
  fail "the window never showed its frame at $(($3 - 80))"
}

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
[ "$(head -c 10 "$work/trace.txt")" = $'\n point -5' ] || fail "no trace on standard output"

echo "== closing the window"
"$x_close" "$id"
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "closing ended with status $exit_status: $(cat "$work/stderr.txt")"

echo "== no track file"
mkdir "$work/empty"
cd "$work/empty"
"$trackchart" > /dev/null 2> "$work/stderr.txt" &
pid=$!
box=$(wait_for_window --name '^fts$')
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
