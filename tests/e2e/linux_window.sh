#!/usr/bin/env bash
# The real program in a real desktop session, Xvfb with the openbox window manager: the picture,
# following the file, the title, closing, resizing, minimising, the missing-file box, standard
# output that fails, pointer storms, and how the layer delivers messages.
# usage: linux_window.sh TRACKCHART TRACKCHART_EXPORT TRACKCHART_TRACE X_CLOSE_WINDOW MESSAGE_LOG
#        WINDOW_HANDLES XDND_DROP [OPTIMISED_TRACKCHART]
source "$(dirname "$0")/x_session.sh"
trackchart=$(realpath "$1")
export_tool=$(realpath "$2")
trace_tool=$(realpath "$3")
x_close=$(realpath "$4")
message_log=$(realpath "$5")
window_handles=$(realpath "$6")
xdnd_drop=$(realpath "$7")
optimised=${8:+$(realpath "$8")}
start_xvfb
start_openbox
caption="轨迹的 速度-时间 曲线 made by the trackchart developers"

# loads TRACE: how many loads the trace holds.
loads() {
  grep -c '^ point -5$' "$1" || true
}

# frame_point ID DX DY: the screen point DX, DY from the top-right corner of the window's frame.
frame_point() {
  local ax ay w extents
  ax=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
  ay=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r _ right top _ <<< "$extents"
  echo "$((ax + w + right - 1 - $2)) $((ay - top + $3))"
}

# start_chart [REDIRECTIONS...]: starts the program in the current folder, its trace in
# $work/trace.txt unless redirected, and waits for its window: sets pid and id.
start_chart() {
  if [ $# -eq 0 ]; then set -- ">" "$work/trace.txt"; fi
  eval '"$trackchart" '"$*"' 2> "$work/stderr.txt" &'
  pid=$!
  id=$(wait_for_window --onlyvisible --class SineWave)
}

# caught_up: the window has handled every event sent to it before: it answers a drag of plain
# text, which comes after them, by refusing it.
caught_up() {
  [ "$("$xdnd_drop" "$id" text/plain "caught up?")" = refused ]
}

# sized W H: the window's client area is W x H.
sized() {
  [ "$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')" = "$1x$2" ]
}

expect_exit_zero() {
  wait_for_exit "$pid"
  [ "$exit_status" = 0 ] || fail "$1 ended with status $exit_status: $(cat "$work/stderr.txt")"
}

mkdir "$work/run"
cd "$work/run"

echo "== the chart, following the file"
write_track plt.plt 0.01
start_chart
xdotool windowsize --sync "$id" 640 480
shoot "$id" "$work/first.png" 640 480 plt.plt
check_picture "$work/first.png" plt.plt 640 480
cp plt.plt "$work/first.plt"
write_track plt.plt 0.002
xdotool windowsize --sync "$id" 700 500
shoot "$id" "$work/second.png" 700 500 plt.plt
check_picture "$work/second.png" plt.plt 700 500
"$export_tool" --size 700x500 -o "$work/old.svg" "$work/first.plt"
[ "$(grep -c polyline "$work/old.svg")" -ge 1 ] || fail "no curve exported"
if cmp -s <(grep polyline "$work/old.svg") <(grep polyline "$work/chart.svg"); then
  fail "the edit did not change the curve"
fi

echo "== the picture follows a replaced file at a pointer move, nothing exposed"
cp plt.plt "$work/second.plt"
write_track plt.plt 0.004
"$export_tool" --size 700x500 -o "$work/followed-expected.png" plt.plt
window_equals_png() {
  import -window "$id" "$work/followed.png" 2>/dev/null &&
    [ "$(compare -metric AE "$work/followed.png" "$1" null: 2>&1)" = 0 ]
}
window_equals_png "$work/followed-expected.png" &&
  fail "the window showed the new track before any message"
xdotool mousemove --window "$id" 300 200
wait_until 10 window_equals_png "$work/followed-expected.png" ||
  fail "after a pointer move the window does not show the replaced file: $(compare -metric AE "$work/followed.png" "$work/followed-expected.png" null: 2>&1) pixels differ"
echo "the window shows the new track, pixel for pixel"

echo "== decorated, with a title every window manager reads"
extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
[[ "$extents" =~ =\ [0-9]+,\ [0-9]+,\ ([0-9]+), ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] ||
  fail "the window has no title bar: $extents"
owner=$(xprop -id "$id" _NET_WM_PID WM_CLIENT_MACHINE)
grep -q "_NET_WM_PID(CARDINAL) = $pid$" <<< "$owner" || fail "no _NET_WM_PID $pid: $owner"
grep -q "WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"" <<< "$owner" || fail "no WM_CLIENT_MACHINE: $owner"
titles=$(LANG=C.UTF-8 xprop -id "$id" WM_NAME WM_ICON_NAME _NET_WM_NAME)
for property in "WM_NAME(COMPOUND_TEXT)" "WM_ICON_NAME(COMPOUND_TEXT)" "_NET_WM_NAME(UTF8_STRING)"; do
  grep -qE "${property//[()]/.} = \"plt\.plt · 2009-07-06 [0-9:]+ · [0-9.]+ km · [0-9]+:[0-9]{2} \(moving [0-9]+:[0-9]{2}\) · $caption\"" <<< "$titles" ||
    fail "$property does not read the walk and the caption: $titles"
done

echo "== the program's own icon, big and small"
xprop -id "$id" _NET_WM_ICON > "$work/icon.txt"
grep -q "Icon (32 x 32)" "$work/icon.txt" && grep -q "Icon (16 x 16)" "$work/icon.txt" ||
  fail "no icon of 32 and 16 pixels: $(head -c 200 "$work/icon.txt")"
# The big icon's pixels are the SVG's, drawn at 32 pixels: blue bars on white, not a blank.
values=$(xprop -id "$id" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n')
[ "$(sed -n 1,2p <<< "$values" | tr '\n' x)" = 32x32x ] || fail "the first icon is not 32 x 32"
blue=$(sed -n '3,1026p' <<< "$values" | awk '{ v = $1 + 0; if (int(v / 16777216) >= 128 && v % 256 > int(v / 65536) % 256 + 100) n++ } END { print n + 0 }')
[ "$blue" -ge 10 ] || fail "the icon has $blue blue pixels"

echo "== walks dropped on the window"
write_track "$work/dropped walk.plt" 0.007
uri="file://$(sed 's/ /%20/g' <<< "$work/dropped walk.plt")"
[ "$("$xdnd_drop" "$id" text/uri-list "$uri"$'\r\n')" = "finished 1" ] || fail "the drop was not taken"
"$export_tool" --size 700x500 -o "$work/dropped-expected.png" "$work/dropped walk.plt"
wait_until 10 window_equals_png "$work/dropped-expected.png" ||
  fail "the dropped walk is not shown: $(compare -metric AE "$work/followed.png" "$work/dropped-expected.png" null: 2>&1) pixels differ"
mkdir "$work/folder.plt"
# refused_drop FILE SAID: a drop of FILE is refused to its source, named on standard error as
# SAID, and in the box, whose lines under "can't open plt" name the file and the outcome; the
# box is dismissed, and the window keeps its picture.
refused_drop() {
  [ "$("$xdnd_drop" "$id" text/uri-list "file://$1"$'\r\n')" = "finished 0" ] ||
    fail "the drop of $1 was not refused"
  wait_until 5 grep -q "$2" "$work/stderr.txt" || fail "$1 is not named: $(cat "$work/stderr.txt")"
  local box
  box=$(wait_for_window --onlyvisible --name '^fts$') || fail "$1: no box"
  # Under its first line, the box has two more: the file and its reason, and the outcome.
  [ "$(xwininfo -id "$box" | awk '/Height:/ {print $2}')" -ge 150 ] ||
    fail "$1: the box has no lines under its first: $(xwininfo -id "$box" | grep -E 'Width|Height')"
  xdotool windowactivate --sync "$box" key Return
  wait_until 5 sh -c "! xdotool search --onlyvisible --name '^fts\$' > /dev/null 2>&1" ||
    fail "$1: the box stays"
}
refused_drop "$work/folder.plt" "folder.plt: not a regular file; the window keeps its track"
printf '# Walks\n\nDrop a walk on the window.\n\n1. Open\n2. Drop\n3. Look\n' > "$work/README.md"
refused_drop "$work/README.md" "README.md: not a track: .*; the window keeps its track"
head -c 100000 /dev/urandom > "$work/noise.plt"
refused_drop "$work/noise.plt" "noise.plt: not a track: .*; the window keeps its track"
[ "$("$xdnd_drop" "$id" text/plain "hello")" = refused ] || fail "plain text was not refused"
# A list sent in parts (INCR), as sources send long ones, is named, not read as empty.
[ "$("$xdnd_drop" --incr "$id" text/uri-list "$uri"$'\r\n')" = "finished 0" ] ||
  fail "a list sent in parts was taken"
wait_until 5 grep -q "the drop holds no file: its list of files came in parts (INCR)" "$work/stderr.txt" ||
  fail "a list sent in parts is not named: $(cat "$work/stderr.txt")"
box=$(wait_for_window --onlyvisible --name '^fts$') || fail "no box names the list sent in parts"
xdotool windowactivate --sync "$box" key Return
wait_until 5 sh -c "! xdotool search --onlyvisible --name '^fts\$' > /dev/null 2>&1" ||
  fail "the box of the list sent in parts stays"
window_equals_png "$work/dropped-expected.png" || fail "a refused drop changed the picture"
# Drops that hold no local file are named on standard error and in the box. While the box is
# up, another drop is refused at once (not after the box is closed) and named.
box_gone() {
  ! xdotool search --onlyvisible --name '^fts$' > /dev/null 2>&1
}
while_box_up=yes
for uri in "http://example.com/walk.plt" "file://elsewhere.example/walk.plt" "file:///tmp/walk%00.plt"; do
  [ "$("$xdnd_drop" "$id" text/uri-list "$uri"$'\r\n')" = "finished 0" ] ||
    fail "the drop of $uri was not refused"
  wait_until 5 grep -qF "the drop holds no file: $uri; the window keeps its track" "$work/stderr.txt" ||
    fail "the drop of $uri is not named: $(cat "$work/stderr.txt")"
  box=$(wait_for_window --onlyvisible --name '^fts$') || fail "no box names $uri"
  if [ "$while_box_up" = yes ]; then
    while_box_up=no
    # xdnd_drop gives up after 10 s: a box that held the drop until it closed would make it so.
    [ "$("$xdnd_drop" "$id" text/uri-list "$uri"$'\r\n')" = refused ] ||
      fail "a drop while the box is up was not refused at once"
    grep -q "a drop while a message is shown is refused" "$work/stderr.txt" ||
      fail "the drop while the box is up is not named: $(cat "$work/stderr.txt")"
  fi
  xdotool windowactivate --sync "$box" key Return
  wait_until 5 box_gone || fail "the box of $uri stays"
done
# 300 files that cannot be opened: the box stays within the screen, its OK on it, the lines
# beyond summed up; nothing fails to draw.
for i in $(seq 300); do printf 'file://%s/gone%%20%d.plt\r\n' "$work" "$i"; done > "$work/gone-list.txt"
[ "$("$xdnd_drop" "$id" text/uri-list "@$work/gone-list.txt")" = "finished 0" ] ||
  fail "the drop of 300 missing files was not refused"
box=$(wait_for_window --onlyvisible --name '^fts$') || fail "no box for 300 missing files"
read -r box_y box_h < <(xwininfo -id "$box" | awk '/Absolute upper-left Y/ {y = $4} /Height:/ {h = $2} END {print y, h}')
[ "$box_y" -ge 0 ] && [ $((box_y + box_h)) -le 1024 ] ||
  fail "the box of 300 lines is off the screen: at y $box_y, $box_h high"
[ "$(grep -c "gone [0-9]*.plt: cannot open" "$work/stderr.txt")" = 300 ] ||
  fail "standard error does not name the 300 files"
! grep -q "cannot draw the texts" "$work/stderr.txt" || fail "texts failed: $(cat "$work/stderr.txt")"
import -window "$box" "$work/box-300.png"
# The OK button's blue frame is in the picture: the box ends on the screen.
[ "$(convert "$work/box-300.png" -fill black +opaque 'rgb(51,102,204)' -fill white -opaque 'rgb(51,102,204)' -format '%[fx:mean*w*h]' info: | cut -d. -f1)" -gt 100 ] ||
  fail "the box of 300 lines shows no OK button"
xdotool windowactivate --sync "$box" key Return
wait_until 5 box_gone || fail "the box of 300 lines stays"
# A name with an emoji draws it in colour where a colour emoji face is installed.
if fc-list | grep -q 'Noto Color Emoji'; then
  [ "$("$xdnd_drop" "$id" text/uri-list "file://$work/%F0%9F%98%80.plt"$'\r\n')" = "finished 0" ] ||
    fail "the drop of the emoji's file was not refused"
  box=$(wait_for_window --onlyvisible --name '^fts$') || fail "no box for the emoji's file"
  shot_yellow() {
    import -window "$box" "$work/box-emoji.png" 2> /dev/null &&
      [ "$(convert "$work/box-emoji.png" -fx 'r > 0.8 && g > 0.6 && b < 0.4 ? 1 : 0' -format '%[fx:mean*w*h]' info: | cut -d. -f1)" -gt 20 ]
  }
  wait_until 5 shot_yellow || fail "the emoji is not drawn in colour"
  xdotool windowactivate --sync "$box" key Return
  wait_until 5 box_gone || fail "the emoji's box stays"
else
  echo "no colour emoji face (fonts-noto-color-emoji): the emoji check is skipped"
fi
# A phone's GPX, dropped with a README, is shown as the exporter draws it; the box names the
# README.
write_gpx "$work/dropped walk.gpx" 0.009
"$export_tool" --size 700x500 -o "$work/gpx-expected.png" "$work/dropped walk.gpx"
! cmp -s "$work/gpx-expected.png" "$work/dropped-expected.png" || fail "the GPX walk draws as the walk before"
[ "$("$xdnd_drop" "$id" text/uri-list "file://$work/README.md"$'\r\n'"file://$(sed 's/ /%20/g' <<< "$work/dropped walk.gpx")"$'\r\n')" = "finished 1" ] ||
  fail "the GPX drop was not taken"
box=$(wait_for_window --onlyvisible --name '^fts$') || fail "no box names the README dropped with the GPX"
grep -q "README.md: not a track: .*; the window shows .*dropped walk.gpx" "$work/stderr.txt" ||
  fail "the README dropped with the GPX is not named: $(cat "$work/stderr.txt")"
xdotool windowactivate --sync "$box" key Return
wait_until 10 window_equals_png "$work/gpx-expected.png" ||
  fail "the dropped GPX is not shown: $(compare -metric AE "$work/followed.png" "$work/gpx-expected.png" null: 2>&1) pixels differ"
# A list longer than one read of 4 MiB: comments first, the walk at its end.
awk 'BEGIN { for (i = 0; i < 70000; i++) printf "# %070d\r\n", i }' > "$work/long-list.txt"
printf 'file://%s\r\n' "$(sed 's/ /%20/g' <<< "$work/dropped walk.plt")" >> "$work/long-list.txt"
[ "$(stat -c %s "$work/long-list.txt")" -gt $((4 << 20)) ] || fail "the long list is short"
[ "$("$xdnd_drop" "$id" text/uri-list "@$work/long-list.txt")" = "finished 1" ] ||
  fail "the walk at the end of a list of 5 MiB was not taken"
wait_until 10 window_equals_png "$work/dropped-expected.png" ||
  fail "the walk at the end of a long list is not shown"
# A client message of another type whose first long is WM_DELETE_WINDOW closes nothing.
"$x_close" "$id" TRACKCHART_OTHER
caught_up || fail "the window did not answer after a client message of another type"
xwininfo -id "$id" > /dev/null 2>&1 && kill -0 "$pid" 2> /dev/null ||
  fail "a client message of another type closed the window"
# The window keeps the dropped walk for later sections: the file it follows is plt.plt again
# once this one is gone.
cp plt.plt "$work/followed.plt"
cp "$work/dropped walk.plt" plt.plt
[ "$("$xdnd_drop" "$id" text/uri-list "file://$PWD/plt.plt"$'\r\n')" = "finished 1" ] ||
  fail "dropping plt.plt back"
echo "dropped: a walk, and a GPX with a README (shown, the README named); a folder, a README and random bytes (named in a box, refused); plain text (refused)"

echo "== no smaller than its texts need"
grep -q "program specified minimum size: 365 by 416" <(xprop -id "$id" WM_NORMAL_HINTS) ||
  fail "no minimum size: $(xprop -id "$id" WM_NORMAL_HINTS)"
# Asked for less, the window manager gives the minimum.
xdotool windowsize "$id" 200 150
at_minimum() {
  [ "$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')" = 365x416 ]
}
wait_until 5 at_minimum ||
  fail "asked for 200x150, the window is $(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')"

echo "== an interactive resize repaints at the new size"
xdotool windowsize --sync "$id" 640 480
wait_until 5 sized 640 480 || fail "the window did not take 640x480"
caught_up || fail "the window did not answer after its resize"
read -r cx cy < <(frame_point "$id" 0 0)
corner_y=$(($(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}') + 480 + 2))
xdotool mousemove "$cx" "$corner_y" mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove "$((cx + 20 * step))" "$((corner_y + 12 * step))"; done
xdotool mouseup 1
geometry() { xdotool getwindowgeometry "$id" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}'; }
grown() { read -r w h < <(geometry) && [ "$w" -gt 640 ] && [ "$h" -gt 480 ]; }
wait_until 5 grown || fail "dragging the corner did not resize ($(geometry))"
read -r w h < <(geometry)
shoot "$id" "$work/dragged.png" "$w" "$h" plt.plt
check_picture "$work/dragged.png" plt.plt "$w" "$h"

echo "== minimise and restore"
before=$(loads "$work/trace.txt")
xdotool windowminimize --sync "$id"
hidden() { [ -z "$(xdotool search --onlyvisible --class SineWave 2>/dev/null || true)" ]; }
wait_until 5 hidden || fail "not minimised"
xdotool windowactivate --sync "$id"
shoot "$id" "$work/restored.png" "$w" "$h" plt.plt
check_picture "$work/restored.png" plt.plt "$w" "$h"
[ "$(loads "$work/trace.txt")" -gt "$before" ] || fail "restoring loaded nothing"

echo "== 200 pointer moves that wait while the program is stopped"
xdotool mousemove --window "$id" 5 5
wait_settled "$work/trace.txt"
before=$(loads "$work/trace.txt")
kill -STOP "$pid"
for i in $(seq 200); do xdotool mousemove --window "$id" $((30 + i % 300)) $((30 + i)); done
kill -CONT "$pid"
more() { [ "$(loads "$work/trace.txt")" -gt "$before" ]; }
wait_until 5 more || fail "200 pending moves gave no load"
wait_settled "$work/trace.txt"
pending=$(($(loads "$work/trace.txt") - before))
echo "200 pending moves: $pending loads"
[ "$pending" -ge 1 ] && [ "$pending" -le 5 ] || fail "200 pending moves gave $pending loads"

echo "== Alt+F4"
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
expect_exit_zero "Alt+F4"
check_trace "$work/trace.txt" "$work/first.plt" "$work/second.plt" "$work/followed.plt" "$work/dropped walk.plt" \
  "$work/dropped walk.gpx" plt.plt

echo "== a track cut at 100000 fixes says so in the title, and only while it is cut"
cut_track="$work/cut.plt"
cut_fixes=100123
{
  printf 'h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n'
  awk 'BEGIN { for (i = 0; i < 100123; i++) printf "%.6f,116.3,0,100,%.10f\r\n", 40 + i * 1e-6, 40000 + i / 86400 }'
} > "$cut_track"
mkdir "$work/cut"
cd "$work/cut"
cp "$cut_track" plt.plt
start_chart "> /dev/null"
# The caption is set while the window is made, before it shows.
cut_title=$(LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME WM_NAME)
for property in "_NET_WM_NAME(UTF8_STRING)" "WM_NAME(COMPOUND_TEXT)"; do
  grep -qE "${property//[()]/.} = \"plt\.plt · .* \(first 100000 of $cut_fixes fixes\) · $caption\"" <<< "$cut_title" ||
    fail "$property does not name the cut: $cut_title"
done
head -n 106 "$cut_track" > plt.new && mv plt.new plt.plt  # 100 fixes: nothing cut
for _ in $(seq 50); do
  xdotool mousemove --window "$id" $((40 + RANDOM % 100)) $((40 + RANDOM % 100))
  whole_title=$(LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME)
  grep -qE "_NET_WM_NAME\(UTF8_STRING\) = \"plt\.plt · [^(]*\(moving [^)]*\) · $caption\"" <<< "$whole_title" && break
  sleep 0.1
done
grep -qE "_NET_WM_NAME\(UTF8_STRING\) = \"plt\.plt · [^(]*\(moving [^)]*\) · $caption\"" <<< "$whole_title" ||
  fail "the title still names a cut: $whole_title"
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
expect_exit_zero "the cut track's window"
cd "$work/run"

echo "== two walks: titles that tell them apart, windows the window manager places apart"
write_track "$work/散步 🚶.plt" 0.004
"$trackchart" --no-trace "$work/散步 🚶.plt" 2> /dev/null &
first_pid=$!
first=$(wait_for_window --onlyvisible --class SineWave)
"$trackchart" --no-trace "$cut_track" 2> /dev/null &
second_pid=$!
second=""
for _ in $(seq 100); do
  second=$(xdotool search --onlyvisible --class SineWave | grep -vx "$first" | head -n 1 || true)
  [ -n "$second" ] && break
  sleep 0.1
done
[ -n "$second" ] || fail "no second window"
title=$(LANG=C.UTF-8 xprop -id "$first" _NET_WM_NAME)
grep -qF "_NET_WM_NAME(UTF8_STRING) = \"散步 🚶.plt · 2009-07-06 " <<< "$title" ||
  fail "the title of a walk named in Chinese and an emoji: $title"
where() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x "," y}'; }
[ "$(where "$first")" != "$(where "$second")" ] || fail "both windows at $(where "$first")"
echo "titles: $(sed 's/.*= //' <<< "$title"); windows at $(where "$first") and $(where "$second")"
kill "$first_pid" "$second_pid" 2> /dev/null || true
wait "$first_pid" "$second_pid" 2> /dev/null || true

echo "== standard output on the track: refused before anything is written"
write_track "$work/own.plt" 0.004
cp "$work/own.plt" "$work/own-before.plt"
status=0
timeout 20 "$trackchart" "$work/own.plt" >> "$work/own.plt" 2> "$work/stderr.txt" || status=$?
[ "$status" = 2 ] && cmp -s "$work/own.plt" "$work/own-before.plt" &&
  grep -q "standard output is .*own.plt, the track the window shows" "$work/stderr.txt" ||
  fail "the trace onto its own track: status $status, $(stat -c %s "$work/own.plt") bytes: $(cat "$work/stderr.txt")"
(cd "$work" && cp own.plt plt.plt && timeout 20 "$trackchart" >> plt.plt 2> /dev/null) && fail "plt.plt as standard output was taken"
# Without a trace, standard output is not written: the window opens.
"$trackchart" --no-trace "$work/own.plt" >> "$work/own.plt" 2> /dev/null &
pid=$!
own=$(wait_for_window --onlyvisible --class SineWave)
"$x_close" "$own"
expect_exit_zero "--no-trace onto its own track"
cmp -s "$work/own.plt" "$work/own-before.plt" || fail "--no-trace wrote into its track"
echo "standard output on the track: status 2, the track as it was"

echo "== started as the desktop's menu starts it: no trace at all"
# The menu entry's command line, the program and the track in place of its name and %f.
exec_line=$(sed -n 's/^Exec=//p' "$(dirname "$0")/../../packaging/trackchart.desktop")
quiet_track="$cut_track"
read -r -a command <<< "${exec_line/\%f/$quiet_track}"
command[0]=$trackchart
"${command[@]}" > "$work/quiet.txt" 2> "$work/stderr.txt" &
pid=$!
id=$(wait_for_window --onlyvisible --class SineWave)
xdotool windowsize --sync "$id" 640 480
shoot "$id" "$work/quiet.png" 640
for i in $(seq 20); do xdotool mousemove --window "$id" $((40 + i * 10)) $((40 + i * 5)); done
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
expect_exit_zero "the quiet window"
[ ! -s "$work/quiet.txt" ] || fail "\"$exec_line\" wrote $(stat -c %s "$work/quiet.txt") bytes"
echo "\"$exec_line\": the chart, 20 pointer moves, 0 bytes on standard output"

echo "== another client destroys the window: the program ends as on Windows"
start_chart
xdotool windowclose "$id"  # XDestroyWindow, not a request to close
for _ in $(seq 20); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "the program outlived its window by 2 s"
expect_exit_zero "a window destroyed by another client"

echo "== another client destroys the box: it ends as if dismissed"
mkdir -p "$work/boxless"
(cd "$work/boxless" && "$trackchart" missing.plt > /dev/null 2> "$work/stderr.txt") &
pid=$!
box=$(wait_for_window --onlyvisible --name "^fts$") || fail "no box: $(cat "$work/stderr.txt")"
xdotool windowclose "$box"
expect_exit_zero "a box destroyed by another client"

echo "== a trace file at the file size limit: the trace is lost, the window goes on"
(ulimit -f 4 && exec "$trackchart" > "$work/limited-trace.txt" 2> "$work/stderr.txt") &
pid=$!
id=$(wait_for_window --onlyvisible --class SineWave)
for i in $(seq 20); do xdotool mousemove --window "$id" $((20 + i)) 40; done
wait_until 5 test "$(stat -c %s "$work/limited-trace.txt")" -ge 4096 || fail "the trace did not reach the limit"
kill -0 "$pid" 2> /dev/null || fail "the window ended at the file size limit"
"$x_close" "$id"
expect_exit_zero "the window whose trace met the file size limit"

echo "== a window far larger than the screen keeps and paints only what the screen shows"
# The sanitizers reserve more address space than any limit leaves: the optimised build. A
# 30000x30000 image would take 3.6 GB; the limit leaves 250 MB.
if [ -n "$optimised" ]; then
  (ulimit -v 250000 && exec "$optimised" > /dev/null 2> "$work/stderr.txt") &
  pid=$!
  id=$(wait_for_window --onlyvisible --class SineWave)
  xdotool windowsize --sync "$id" 30000 30000
  read -r ax ay < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
  frame_shown() {
    import -window root "$work/huge.png" 2> /dev/null &&
      [ "$(pixel "$work/huge.png" $((ax + 40)) $((ay + 300)))" = 000000 ] &&
      [ "$(pixel "$work/huge.png" $((ax + 39)) $((ay + 300)))" = ffffff ] &&
      [ "$(pixel "$work/huge.png" $((ax + 300)) $((ay + 20)))" = 000000 ]
  }
  wait_until 10 frame_shown || fail "the huge window does not show its frame where the screen shows it"
  [ -z "$(cat "$work/stderr.txt")" ] || fail "the huge window said: $(cat "$work/stderr.txt")"
  xdotool windowsize --sync "$id" 640 480
  shoot "$id" "$work/fits.png" 640 480 plt.plt
  check_picture "$work/fits.png" plt.plt 640 480
  kill -0 "$pid" || fail "the program ended"
  xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
  expect_exit_zero "the window after an image too large"

  echo "== no memory for the fonts: said once"
  (ulimit -v 30000 && exec "$optimised" > /dev/null 2> "$work/stderr.txt") &
  pid=$!
  id=$(wait_for_window --onlyvisible --class SineWave)
  for i in $(seq 5); do xdotool windowsize --sync "$id" $((600 + 10 * i)) 480; done
  said_once() { [ "$(grep -c "cannot draw the texts (.*out of memory)" "$work/stderr.txt")" = 1 ]; }
  wait_until 5 said_once || fail "fonts that cannot be loaded are not said once: $(cat "$work/stderr.txt")"
  "$x_close" "$id"
  expect_exit_zero "the window without its fonts"
else
  echo "no optimised build given: the image too large for the memory is not checked"
fi

echo "== the close button"
start_chart
xdotool windowsize --sync "$id" 640 480
wait_until 5 sized 640 480 || fail "the window did not take 640x480"
caught_up || fail "the window did not answer after its resize"
read -r bx by < <(frame_point "$id" 10 10)
xdotool mousemove "$bx" "$by" click 1
expect_exit_zero "the close button"

echo "== WM_DELETE_WINDOW from another client"
start_chart
"$x_close" "$id"
expect_exit_zero "closing"

echo "== a writer rewrites the file during a storm of moves and resizes"
start_chart
for i in $(seq 60); do
  write_track plt.plt "0.00$((i % 9 + 1))"
  sleep 0.05
done &
writer=$!
for i in $(seq 40); do
  xdotool mousemove --window "$id" $((20 + i * 7)) $((20 + i * 5))
  xdotool windowsize "$id" $((500 + i * 5)) $((400 + i * 3))
done
wait "$writer"
kill -0 "$pid" 2> /dev/null || fail "the program died: $(cat "$work/stderr.txt")"
[ -z "$(xdotool search --name '^fts$' 2>/dev/null || true)" ] || fail "a box appeared"
xdotool windowsize --sync "$id" 640 480
shoot "$id" "$work/storm.png" 640 480 plt.plt
check_picture "$work/storm.png" plt.plt 640 480
"$x_close" "$id"
expect_exit_zero "closing after the storm"

echo "== a GPX written in place, piece by piece, under the window"
# A logger writing its GPX as it goes: the file is emptied, then written in pieces of 997 bytes.
# Between pieces the window, following it, finds XML that ends early: it shows the points read
# so far and says so in the title, and never ends.
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"logger\"><trk><trkseg>"
  for (i = 0; i < 240; i++)
    printf "<trkpt lat=\"%.6f\" lon=\"116.3\"><ele>50</ele><time>2009-07-06T%02d:%02d:%02dZ</time></trkpt>\n", 40 + i * 0.0001, 6 + int(i * 30 / 3600), int(i * 30 / 60) % 60, (i * 30) % 60
  print "</trkseg></trk></gpx>"
}' > "$work/logged.gpx"
cp "$work/logged.gpx" walk.gpx
start_chart walk.gpx "> /dev/null"
logged_size=$(stat -c %s "$work/logged.gpx")
: > walk.gpx
for at in $(seq 0 997 "$logged_size"); do
  dd if="$work/logged.gpx" of=walk.gpx bs=997 skip=$((at / 997)) seek=$((at / 997)) count=1 conv=notrunc status=none
  xdotool mousemove --window "$id" $((30 + at % 200)) $((30 + at % 150))
  sleep 0.02
  if [ "$at" = 9970 ]; then
    # Half written: the title tells how far the walk goes.
    early_title() {
      xdotool mousemove --window "$id" $((40 + RANDOM % 100)) $((40 + RANDOM % 100))
      LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME | grep -qE "= \"walk\.gpx · .*\(ends early after [0-9]+ points\) · $caption\""
    }
    wait_until 10 early_title || fail "the half-written GPX is not named in the title: $(LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME)"
  fi
  kill -0 "$pid" 2> /dev/null || fail "the window ended while the GPX was written: $(cat "$work/stderr.txt")"
done
cmp -s walk.gpx "$work/logged.gpx" || fail "the GPX was not written whole"
"$export_tool" --size 640x480 -o "$work/logged-expected.png" "$work/logged.gpx"
xdotool windowsize --sync "$id" 640 480
wait_until 10 window_equals_png "$work/logged-expected.png" ||
  fail "the window does not show the whole GPX: $(compare -metric AE "$work/followed.png" "$work/logged-expected.png" null: 2>&1) pixels differ"
LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME | grep -qE "= \"walk\.gpx · 2009-07-06 [^(]*\(moving [^)]*\) · $caption\"" ||
  fail "the whole GPX is still named as ending early: $(LANG=C.UTF-8 xprop -id "$id" _NET_WM_NAME)"
grep -q "^trackchart: walk.gpx: ends early after [0-9]* points$" "$work/stderr.txt" ||
  fail "standard error does not say the GPX ends early: $(cat "$work/stderr.txt")"
[ -z "$(xdotool search --name '^fts$' 2>/dev/null || true)" ] || fail "a box appeared"
"$x_close" "$id"
expect_exit_zero "the window of the GPX being written"

echo "== standard output that fails"
# shape|redirections: the trace cannot be written, the program runs on and ends with status 0.
launch_shapes=(
  "a pipe whose reader goes away|> \"$work/pipe\""
  "standard output closed|>&-"
  "a full disk|> /dev/full"
)
rm -f "$work/pipe"
mkfifo "$work/pipe"
for shape in "${launch_shapes[@]}"; do
  name=${shape%%|*}
  if [[ "$name" == *pipe* ]]; then head -c 100 < "$work/pipe" > /dev/null & fi
  start_chart "${shape#*|}"
  for i in $(seq 30); do xdotool mousemove --window "$id" $((20 + i * 9)) $((20 + i * 7)); done
  xdotool windowsize --sync "$id" 600 450
  caught_up && kill -0 "$pid" 2> /dev/null ||
    fail "$name: the program died: $(cat "$work/stderr.txt")"
  shoot "$id" "$work/shape.png" 600
  "$x_close" "$id"
  expect_exit_zero "$name"
  echo "$name: ran on and ended with 0"
done

echo "== a reader that stops reading"
# A track whose trace fills the pipe at the first load; the reader holds the pipe open and
# never reads. The window must still appear, answer and close.
cp plt.plt "$work/small.plt"
awk 'BEGIN {
  printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
  printf "Reserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n"
  for (i = 0; i < 3000; i++) printf "%.6f,116.300000,0,100,%.10f\r\n", 40 + i * 0.0001, 40000 + i / 2880
}' > plt.plt
rm -f "$work/stall"
mkfifo "$work/stall"
exec 7<> "$work/stall"
start_chart "> \"$work/stall\""
for i in $(seq 30); do xdotool mousemove --window "$id" $((20 + i * 9)) $((20 + i * 7)); done
xdotool windowsize --sync "$id" 600 450
shoot "$id" "$work/stalled.png" 600
"$x_close" "$id"
expect_exit_zero "a stalled reader"
exec 7>&-
cp "$work/small.plt" plt.plt

echo "== a track that is no regular file, or holds no track"
# kind|set-up: each is refused as a file that cannot be opened, with the box, at once. A 2 GB
# file of zero bytes has no line end in its first MiB: no text, no track.
mkdir "$work/odd"
cd "$work/odd"
odd_kinds=(
  "a FIFO without a writer|mkfifo plt.plt"
  "a device without an end|ln -s /dev/zero plt.plt"
  "a directory|mkdir plt.plt"
  "a 2 GB sparse file|truncate -s 2G plt.plt"
  "a README|printf '# Walks\\n\\nDrop a walk on the window.\\n\\n## Steps\\n\\n1. Open\\n2. Drop\\n3. Look\\n\\nSee the manual.\\n' > plt.plt"
)
for kind in "${odd_kinds[@]}"; do
  rm -rf plt.plt
  eval "${kind#*|}"
  "$trackchart" plt.plt > /dev/null 2> "$work/stderr.txt" &
  pid=$!
  box=$(wait_for_window --onlyvisible --name "^fts$") || fail "${kind%%|*}: no box"
  xdotool windowactivate --sync "$box" key Return
  expect_exit_zero "${kind%%|*}"
  echo "${kind%%|*}: the box, then status 0"
done
rm plt.plt
cd "$work/run"

echo "== the track file is deleted while the window runs"
start_chart
xdotool windowsize --sync "$id" 640 480
rm plt.plt
boxes=0
for i in $(seq 40); do
  xdotool mousemove --window "$id" $((30 + i * 8)) $((30 + i * 6)) 2> /dev/null || true
  count=$(xdotool search --onlyvisible --name '^fts$' 2> /dev/null | wc -l || true)
  [ "$count" -le 1 ] || fail "$count boxes at once"
  [ "$count" -gt "$boxes" ] && boxes=$count
  sleep 0.05
done
[ "$boxes" = 1 ] || fail "no box appeared"
box=$(xdotool search --onlyvisible --name '^fts$' | head -n 1)
xdotool windowactivate --sync "$box" key Return
expect_exit_zero "dismissing the box"

echo "== no track file at start: a chooser that is cancelled ends quietly"
mkdir "$work/empty" "$work/choosers"
cd "$work/empty"
# A stand-in for zenity: it notes its arguments, then answers what CHOOSER_ANSWER says: a path,
# or nothing and status 1, as zenity does when cancelled, or the status CHOOSER_STATUS says. With
# CHOOSER_LINGER it leaves a process behind that holds its output for a minute, its process ID
# in the file CHOOSER_LINGER names.
cat > "$work/choosers/zenity" <<'CHOOSER'
#!/bin/sh
printf '%s\n' "$@" > "$CHOOSER_LOG"
if [ -n "$CHOOSER_LINGER" ]; then
  sleep 60 &
  echo $! > "$CHOOSER_LINGER"
fi
[ -n "$CHOOSER_STATUS" ] && exit "$CHOOSER_STATUS"
[ -n "$CHOOSER_ANSWER" ] || exit 1
printf '%s\n' "$CHOOSER_ANSWER"
CHOOSER
chmod +x "$work/choosers/zenity"
export CHOOSER_LOG="$work/chooser-arguments.txt"
status=0
CHOOSER_ANSWER="" XDG_CURRENT_DESKTOP=GNOME PATH="$work/choosers:$PATH" timeout 20 "$trackchart" > /dev/null \
  2> "$work/stderr.txt" || status=$?
[ "$status" = 0 ] && [ ! -s "$work/stderr.txt" ] ||
  fail "a cancelled chooser: status $status, $(cat "$work/stderr.txt")"
grep -qx -- "--file-selection" "$CHOOSER_LOG" &&
  grep -qx -- "--file-filter=Tracks (\*.gpx, \*.tcx, \*.fit, \*.kml, \*.plt) | \*.gpx \*.GPX \*.tcx \*.TCX \*.fit \*.FIT \*.kml \*.KML \*.plt \*.PLT" "$CHOOSER_LOG" ||
  fail "the chooser was not asked for a track: $(cat "$CHOOSER_LOG" 2>&1)"

echo "== a chooser that fails is named, in the box"
CHOOSER_STATUS=5 XDG_CURRENT_DESKTOP=GNOME PATH="$work/choosers:$PATH" "$trackchart" > /dev/null 2> "$work/stderr.txt" &
pid=$!
box=$(wait_for_window --onlyvisible --name "^fts$") || fail "no box: $(cat "$work/stderr.txt")"
if [ -n "$(xdotool search --onlyvisible --class SineWave 2>/dev/null || true)" ]; then
  fail "a chart window shows before the box is dismissed"
fi
xdotool windowactivate --sync "$box" key Return
expect_exit_zero "dismissing the box"
grep -qx "trackchart: the file chooser failed: zenity ended with status 5" "$work/stderr.txt" ||
  fail "the failed chooser is not named: $(cat "$work/stderr.txt")"

echo "== the chooser's walk is the window's track, whatever the chooser leaves behind"
write_track "$work/chosen walk.plt" 0.005
rm -f "$CHOOSER_LOG"
CHOOSER_LINGER="$work/lingering.pid" CHOOSER_ANSWER="$work/chosen walk.plt" XDG_CURRENT_DESKTOP=GNOME PATH="$work/choosers:$PATH" "$trackchart" \
  > "$work/trace.txt" 2> "$work/stderr.txt" &
pid=$!
id=$(wait_for_window --onlyvisible --class SineWave)
xdotool windowsize --sync "$id" 640 480
shoot "$id" "$work/chosen.png" 640 480 "$work/chosen walk.plt"
check_picture "$work/chosen.png" "$work/chosen walk.plt" 640 480
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
expect_exit_zero "the chosen walk's window"
check_trace "$work/trace.txt" "$work/chosen walk.plt"
kill "$(cat "$work/lingering.pid")" 2> /dev/null || true  # the stand-in's own process

echo "== no chooser to ask: said, then the box"
mkdir "$work/no-choosers"
PATH="$work/no-choosers" "$trackchart" > /dev/null 2> "$work/stderr.txt" &
pid=$!
box=$(wait_for_window --onlyvisible --name "^fts$") || fail "no box: $(cat "$work/stderr.txt")"
xdotool windowactivate --sync "$box" key Return
expect_exit_zero "the box without a chooser"
grep -q "no file chooser to ask for one: install zenity" "$work/stderr.txt" ||
  fail "the missing chooser is not named: $(cat "$work/stderr.txt")"

echo "== a track named on the command line, from an empty folder"
write_track "$work/named walk.plt" 0.003
"$trackchart" "$work/named walk.plt" > "$work/named-trace.txt" 2> "$work/stderr.txt" &
pid=$!
id=$(wait_for_window --onlyvisible --class SineWave)
xdotool windowsize --sync "$id" 640 480
shoot "$id" "$work/named.png" 640 480 "$work/named walk.plt"
check_picture "$work/named.png" "$work/named walk.plt" 640 480
"$x_close" "$id"
expect_exit_zero "a named track"
check_trace "$work/named-trace.txt" "$work/named walk.plt"
"$trackchart" missing.plt > /dev/null 2> "$work/stderr.txt" &
pid=$!
box=$(wait_for_window --onlyvisible --name "^fts$")
xdotool windowactivate --sync "$box" key Return
expect_exit_zero "a named track that is missing"
grep -qx "trackchart: missing.plt: cannot open: No such file or directory" "$work/stderr.txt" ||
  fail "the missing track is not named: $(cat "$work/stderr.txt")"
help=$("$trackchart" --help)
grep -q '^usage: trackchart \[--no-trace\] \[--walk-gap HOURS\] \[--\] \[TRACK\]$' <<< "$help" || fail "--help: $help"
cd "$work/run"

echo "== how the layer delivers messages"
"$message_log" > "$work/messages.txt" 2> "$work/stderr.txt" &
pid=$!
id=$(wait_for_window --onlyvisible --class MessageLog)
wait_settled "$work/messages.txt"
mark() { wc -l < "$work/messages.txt"; }
since() { tail -n +$(($1 + 1)) "$work/messages.txt"; }
# As Win32 sends them while a window is made: with the structures their procedures read.
grep -qx 'minmax 32767 32767' "$work/messages.txt" || fail "WM_GETMINMAXINFO: $(head -n 3 "$work/messages.txt")"
grep -qx 'calcsize 400 300' "$work/messages.txt" || fail "WM_NCCALCSIZE: $(head -n 5 "$work/messages.txt")"
start=$(mark)
xdotool windowactivate --sync "$id" key --clearmodifiers Return Escape a 7 Left F5 Tab
seven_ups() { [ "$(since "$start" | grep -c '^0101 ')" -ge 7 ]; }
wait_until 5 seven_ups || fail "no seven WM_KEYUP: $(since "$start")"
keys=$(since "$start" | awk '$1 == "0100" {printf "%s ", $2}')
[ "$keys" = "d 1b 41 37 25 74 9 " ] || fail "WM_KEYDOWN codes: $keys"
ups=0
while read -r _ _ lparam; do
  (((0x$lparam & 0xC0000000) == 0xC0000000)) && ups=$((ups + 1))
done < <(since "$start" | grep '^0101 ')
[ "$ups" = 7 ] || fail "$ups WM_KEYUP with the release bits"
start=$(mark)
xdotool windowminimize --sync "$id"
saw() { since "$start" | grep -q "$1"; }
wait_until 5 saw '^0005 1 0$' || fail "no WM_SIZE SIZE_MINIMIZED 0x0: $(since "$start")"
start=$(mark)
xdotool windowactivate --sync "$id"
wait_until 5 saw '^0005 0 12c0190$' || fail "no WM_SIZE 400x300 on restoring: $(since "$start")"
wait_until 5 saw '^000f ' || fail "no WM_PAINT on restoring"
xdotool mousemove --window "$id" 5 5
wait_settled "$work/messages.txt"
start=$(mark)
kill -STOP "$pid"
for i in $(seq 200); do xdotool mousemove --window "$id" $((10 + i % 150)) $((10 + i / 2)); done
kill -CONT "$pid"
wait_until 5 saw '^0200 0 6e003c$' || fail "the last move never came: $(since "$start" | tail -n 3)"
wait_settled "$work/messages.txt"
moves=$(since "$start" | grep '^0200 ')
[ "$(wc -l <<< "$moves")" -le 3 ] || fail "200 pending moves gave $(wc -l <<< "$moves") WM_MOUSEMOVE"
[ "$(tail -n 1 <<< "$moves")" = "0200 0 6e003c" ] || fail "the last move is not at 60,110: $moves"
"$x_close" "$id"
expect_exit_zero "the message log"

echo "== window handles as Win32's"
"$window_handles" > "$work/handles.txt" 2> "$work/stderr.txt" ||
  fail "window handles: $(cat "$work/handles.txt" "$work/stderr.txt")"
echo "showing a window while the window manager does not map it"
kill -STOP "$openbox_pid"
status=0
timeout 60 "$window_handles" > "$work/handles.txt" 2> "$work/stderr.txt" || status=$?
kill -CONT "$openbox_pid"
[ "$status" = 0 ] || fail "unmapped windows (status $status): $(cat "$work/handles.txt")"

echo "== X errors: a vanished window's dropped where one may vanish, any other named"
"$window_handles" --x-errors > "$work/x-errors.txt" 2>&1 || fail "x errors: $(cat "$work/x-errors.txt")"
expected="a missing window within a scope
its error arriving after the scope
trackchart: X error: BadWindow (invalid Window parameter), in X_MapWindow (request 8.0)
a missing window without a scope
trackchart: X error: BadValue (integer parameter out of range for operation), in X_SetInputFocus (request 42.0)
another error within a scope
any error in a scope for every error"
[ "$(cat "$work/x-errors.txt")" = "$expected" ] || fail "X errors: $(cat "$work/x-errors.txt")"

echo "== a message box without a display"
status=0
env -u DISPLAY "$window_handles" --box fts "can't open plt" > "$work/box.txt" 2> "$work/stderr.txt" ||
  status=$?
[ "$status" = 0 ] && [ "$(cat "$work/box.txt")" = "returned 1" ] ||
  fail "the box without a display (status $status): $(cat "$work/box.txt")"
[ "$(cat "$work/stderr.txt")" = "fts: can't open plt" ] ||
  fail "the box did not say its caption and text: $(cat "$work/stderr.txt")"

echo "== no X display"
status=0
cd "$work/run"
write_track plt.plt 0.01
DISPLAY=:999 "$trackchart" > /dev/null 2> "$work/stderr.txt" || status=$?
[ "$status" -ne 0 ] || fail "without a display the program reported success"
grep -q "X display" "$work/stderr.txt" || fail "without a display nothing was said"

echo "== the box on a screen of 16 bits a pixel"
Xvfb -displayfd 4 -screen 0 640x480x16 -nolisten tcp -noreset 4> "$work/display16" \
  > "$work/xvfb16.log" 2>&1 &
xvfb16=$!
for _ in $(seq 100); do [ -s "$work/display16" ] && break; sleep 0.1; done
(
  export DISPLAY=":$(head -n 1 "$work/display16")"
  "$window_handles" --box fts "can't open plt" > "$work/box.txt" 2> "$work/stderr.txt" &
  pid=$!
  box=$(wait_for_window --onlyvisible --name "^fts$") || fail "no box on 16 bits"
  # The box shows what it draws: white, black text, the grey button with its blue edge.
  shown() {
    import -window "$box" "$work/box16.png" 2> /dev/null &&
      [ "$(pixel "$work/box16.png" 2 2)" = ffffff ] &&
      [ "$(convert "$work/box16.png" -fx '(r < 0.2 && g < 0.2 && b < 0.2) ? 1 : 0' \
        -format '%[fx:mean*w*h]' info: | cut -d. -f1)" -gt 50 ] &&
      [ "$(convert "$work/box16.png" -fx '(b > 0.6 && r < 0.4) ? 1 : 0' \
        -format '%[fx:mean*w*h]' info: | cut -d. -f1)" -gt 100 ]
  }
  wait_until 10 shown || fail "the box on 16 bits does not show its picture: $(cat "$work/stderr.txt")"
  xdotool windowactivate --sync "$box" key Return 2> /dev/null || xdotool key --window "$box" Return
  expect_exit_zero "the box on 16 bits"
  [ "$(cat "$work/box.txt")" = "returned 1" ] || fail "the box on 16 bits returned $(cat "$work/box.txt")"
  [ ! -s "$work/stderr.txt" ] || fail "the box on 16 bits said: $(cat "$work/stderr.txt")"
) || { kill "$xvfb16"; exit 1; }
kill "$xvfb16"

echo "all window checks passed"
