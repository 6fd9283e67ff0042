#!/usr/bin/env bash
# The Linux program on a screen of 192 dpi (Xft.dpi, as desktops set it): every pixel of the
# chart is shown as 2 x 2 pixels of the screen, as Windows shows a program that does not know
# the screen's scale, while the program sees its own pixels: sizes, pointer positions and the
# default window size. TRACKCHART_SCALE overrides the screen's density.
# usage: linux_scale.sh TRACKCHART TRACKCHART_EXPORT X_CLOSE_WINDOW MESSAGE_LOG SAMPLE_TRACK
source "$(dirname "$0")/x_session.sh"
trackchart=$(realpath "$1")
export_tool=$(realpath "$2")
x_close=$(realpath "$3")
message_log=$(realpath "$4")
sample=$(realpath "$5")
start_xvfb 2400x1800x24
start_openbox
echo "Xft.dpi: 192" | xrdb -merge
cd "$work"
cp "$sample" plt.plt

# client_size ID: the window's size on the screen, as WxH.
client_size() {
  xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

echo "== the default window at scale 2"
"$trackchart" > /dev/null 2> stderr.txt &
pid=$!
id=$(wait_for_window --onlyvisible --class SineWave)
[ "$(client_size "$id")" = 1600x1200 ] || fail "the default client is $(client_size "$id")"
"$export_tool" -o export.png plt.plt
for _ in $(seq 50); do
  import -window "$id" screen.png
  [ "$(pixel screen.png 1440 200)" = 000000 ] && break  # the frame at 2 x (800 - 80)
  sleep 0.2
done
convert screen.png -sample 50% halved.png
differing=$(compare -metric AE halved.png export.png null: 2>&1 || true)
echo "the screen sampled to half size against the 800x600 export: $differing differing pixels"
[ "$differing" = 0 ] || fail "$differing pixels differ"
grep -q "program specified minimum size: 730 by 832" <(xprop -id "$id" WM_NORMAL_HINTS) ||
  fail "the minimum size is not scaled: $(xprop -id "$id" WM_NORMAL_HINTS)"
"$x_close" "$id"
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "closing ended with $exit_status"

echo "== the program sees its own pixels"
"$message_log" > messages.txt 2> stderr.txt &
pid=$!
id=$(wait_for_window --onlyvisible --class MessageLog)
[ "$(client_size "$id")" = 800x600 ] || fail "a 400x300 window is $(client_size "$id") on the screen"
grep -q '^0005 0 12c0190$' messages.txt || fail "no WM_SIZE of 400x300: $(grep '^0005' messages.txt)"
xdotool mousemove --window "$id" 100 60
wait_until 5 grep -q '^0200 0 1e0032$' messages.txt ||
  fail "the pointer at 100,60 on the screen is not at 50,30"
"$x_close" "$id"
wait_for_exit "$pid"

echo "== TRACKCHART_SCALE overrides the screen's density: a whole number from 1 to 8, or 1"
# value|client on the screen|whether it is refused on standard error
for case in "1|800x600|no" "2.5|800x600|yes" "2x|800x600|yes" "+3|800x600|yes" \
  "0|800x600|yes" "abc|800x600|yes" "9|800x600|yes" "|800x600|yes"; do
  IFS='|' read -r value size refused <<< "$case"
  TRACKCHART_SCALE=$value "$trackchart" > /dev/null 2> stderr.txt &
  pid=$!
  id=$(wait_for_window --onlyvisible --class SineWave)
  [ "$(client_size "$id")" = "$size" ] || fail "TRACKCHART_SCALE=$value: the client is $(client_size "$id")"
  said=no
  grep -q "TRACKCHART_SCALE=\"$value\" is not a whole number from 1 to 8: the scale is 1" stderr.txt &&
    said=yes
  [ "$said" = "$refused" ] || fail "TRACKCHART_SCALE=$value: said \"$(cat stderr.txt)\""
  "$x_close" "$id"
  wait_for_exit "$pid"
done
echo "all scale checks passed"
