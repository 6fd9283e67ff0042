#!/usr/bin/env bash
# The Windows programs under Wine on Xvfb: the window's picture at the same pixels as on Linux,
# the Chinese caption and that of a cut track, the trace, closing, and the missing-file box;
# GDI's line pixels, which our Linux raster must set exactly; and the Windows exporter's charts,
# statistics and messages against the window and the Linux exporter.
# usage: wine_window.sh TRACKCHART_EXE WIN_TOOL_EXE TRACKCHART_EXPORT_EXE TRACKCHART_EXPORT
#        TRACKCHART_TRACE RASTER_LINES XDND_DROP [REAL_TRACKS_DIR]
source "$(dirname "$0")/x_session.sh"
exe=$(realpath "$1")
win_tool=$(realpath "$2")
win_export=$(realpath "$3")
export_tool=$(realpath "$4")
trace_tool=$(realpath "$5")
raster_lines=$(realpath "$6")
xdnd_drop=$(realpath "$7")
real_tracks=${8:-}
sample_track=$(realpath "$(dirname "$0")/../../examples/plt.plt")
start_xvfb

start_wine
tool() { "$wine" "$win_tool" "$@"; }

echo "== GBK texts decoded as on Linux"
"$wine" "$(dirname "$win_tool")/gbk_check.exe" > "$work/gbk.txt" 2>&1 ||
  fail "GBK decoding differs from Linux's: $(cat "$work/gbk.txt")"
tr -d '\r' < "$work/gbk.txt"

echo "== the chart at 640x480"
mkdir "$work/run"
cd "$work/run"
write_track plt.plt 0.01
"$wine" "$exe" > "$work/trace.txt" 2> "$work/stderr.txt" &
pid=$!
tool wait-window
caption=$(tool caption | tr -d '\r')
# The title names the walk: its file, the local start, the kilometres and the duration.
[[ "$caption" == "plt.plt · 2009-07-0"[56]" "??:??" · "*" km · 2:30 (moving "*") · 轨迹的 速度-时间 曲线 made by the trackchart developers" ]] ||
  fail "caption reads \"$caption\""
echo "the title: $caption"
tool set-client 640 480
read -r ox oy < <(tool client-origin | tr -d '\r')
for _ in $(seq 50); do
  import -window root -crop "640x480+$ox+$oy" +repage "$work/shot.png"
  [ "$(pixel "$work/shot.png" 560 100)" = 000000 ] && break
  sleep 0.2
done
check_picture "$work/shot.png" plt.plt 640 480
cp plt.plt "$work/first.plt"

echo "== the picture follows a replaced file at a pointer move, nothing exposed"
write_track plt.plt 0.004
"$wine" "$win_export" --size 640x480 -o "$work/followed-expected.png" plt.plt > /dev/null ||
  fail "the Windows exporter could not draw the new track"
client_equals_png() {
  import -window root -crop "640x480+$ox+$oy" +repage "$work/followed.png" &&
    [ "$(compare -metric AE "$work/followed.png" "$1" null: 2>&1)" = 0 ]
}
client_equals_png "$work/followed-expected.png" &&
  fail "the window showed the new track before any message"
xdotool mousemove $((ox + 300)) $((oy + 200))
wait_until 10 client_equals_png "$work/followed-expected.png" ||
  fail "after a pointer move the window does not show the replaced file: $(compare -metric AE "$work/followed.png" "$work/followed-expected.png" null: 2>&1) pixels differ"
echo "the window shows the new track, pixel for pixel"

echo "== the program's icon, and no smaller than its texts"
# Wine hands the window's icons to the window manager as _NET_WM_ICON: ours, big and small, with
# the SVG's blue bars, not the system's application icon.
x_window=$(xdotool search --name "made by the trackchart developers" | head -n 1)
icon_values() {
  xprop -id "$x_window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n'
}
wait_until 5 grep -q . <(icon_values) || fail "no _NET_WM_ICON on the window"
xprop -id "$x_window" _NET_WM_ICON > "$work/icon.txt"
grep -q "Icon (32 x 32)" "$work/icon.txt" && grep -q "Icon (16 x 16)" "$work/icon.txt" ||
  fail "no icon of 32 and 16 pixels: $(grep Icon "$work/icon.txt")"
blue=$(icon_values | awk 'NR > 2 { v = $1 + 0; if (int(v / 16777216) >= 128 && v % 256 > int(v / 65536) % 256 + 100) n++ } END { print n + 0 }')
[ "$blue" -ge 10 ] || fail "the window's icon has $blue blue pixels: not ours"
smallest=$(tool smallest-client | tr -d '\r')
[ "$smallest" = 365x416 ] || fail "made tiny, the client area is $smallest, not 365x416"
tool set-client 640 480

echo "== a walk dropped on the window (XDND, taken by Wine)"
write_track "$work/dropped walk.plt" 0.007
"$wine" "$win_export" --size 640x480 -o "$work/dropped-expected.png" "$work/dropped walk.plt" > /dev/null
uri="file://$(sed 's/ /%20/g' <<< "$work/dropped walk.plt")"
answer=$("$xdnd_drop" "$x_window" text/uri-list "$uri"$'\r\n') || fail "the drop: $answer"
[ "$answer" = "finished 1" ] || fail "Wine did not take the drop: $answer"
read -r ox oy < <(tool client-origin | tr -d '\r')
wait_until 10 client_equals_png "$work/dropped-expected.png" ||
  fail "the dropped walk is not shown: $(compare -metric AE "$work/followed.png" "$work/dropped-expected.png" null: 2>&1) pixels differ"
cp "$work/dropped walk.plt" "$work/dropped.plt"
# A README dropped: the box names it and the reason, and the window keeps its walk.
printf '# Walks\r\n\r\nDrop a walk.\r\n\r\n1. Open\r\n2. Drop\r\n3. Look\r\nSee the manual.\r\n' > "$work/README.md"
"$xdnd_drop" "$x_window" text/uri-list "file://$work/README.md"$'\r\n' > /dev/null ||
  fail "the README's drop"
box_text=$(tool wait-box-over-chart fts | tr -d '\r') || fail "no box for the dropped README"
[[ "$box_text" == "can't open plt
"*"README.md: not a track: most of its lines hold no latitude and longitude
the window keeps its walk" ]] || fail "the drop's box says \"$box_text\""
tool dismiss-box fts
wait_until 10 client_equals_png "$work/dropped-expected.png" || fail "a refused drop changed the picture"
echo "a README dropped: the box names it, the walk stays"

echo "== closing the window"
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "closing ended with exit code $exit_status"
check_trace "$work/trace.txt" "$work/first.plt" plt.plt "$work/dropped.plt"

echo "== no track: the open dialog asks for one"
mkdir "$work/no-track"
cd "$work/no-track"
write_track "$work/chosen walk.plt" 0.005
"$wine" "$win_export" --size 640x480 -o "$work/chosen-expected.png" "$work/chosen walk.plt" \
  > /dev/null || fail "the Windows exporter did not draw the walk to choose: status $?"
"$wine" "$exe" > /dev/null 2> "$work/stderr.txt" &
pid=$!
chosen="$work/chosen walk.plt"
tool choose "Z:${chosen//\//\\}" || fail "the open dialog could not be driven"
tool wait-window || fail "no window for the chosen walk"
tool set-client 640 480
read -r ox oy < <(tool client-origin | tr -d '\r')
wait_until 10 client_equals_png "$work/chosen-expected.png" ||
  fail "the chosen walk is not shown: $(compare -metric AE "$work/followed.png" "$work/chosen-expected.png" null: 2>&1) pixels differ"
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "the chosen walk's window: exit code $exit_status"

echo "== the open dialog cancelled: status 0, no box"
"$wine" "$exe" > /dev/null 2> "$work/stderr.txt" &
pid=$!
tool cancel-chooser || fail "no open dialog to cancel"
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "cancelling ended with exit code $exit_status"
# Wine itself may speak on standard error; the program says nothing.
! grep -q "trackchart" "$work/stderr.txt" || fail "cancelling said: $(cat "$work/stderr.txt")"

echo "== a file that holds no track: the box names it and the reason"
printf '# Walks\r\n\r\nDrop a walk.\r\n\r\n1. Open\r\n2. Drop\r\n3. Look\r\nSee the manual.\r\n' > "散步 README.plt"
"$wine" "$exe" "散步 README.plt" > /dev/null 2> "$work/stderr.txt" &
pid=$!
box_text=$(tool wait-box fts | tr -d '\r') || fail "no box for a README"
[ "$box_text" = "can't open plt
散步 README.plt: not a track: most of its lines hold no latitude and longitude" ] ||
  fail "the box says \"$box_text\""
tool dismiss-box fts
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "the README's box ended with exit code $exit_status"
echo "the box says: $box_text"
cd "$work/run"

echo "== a track cut at 100000 fixes says so in the caption"
{
  printf 'h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\n'
  awk 'BEGIN { for (i = 0; i < 100123; i++) printf "%.6f,116.3,0,100,%.10f\r\n", 40 + i * 1e-6, 40000 + i / 86400 }'
} > plt.plt
"$wine" "$exe" > /dev/null 2>&1 &
pid=$!
tool wait-window
caption=$(tool caption | tr -d '\r')
[[ "$caption" == "plt.plt · "*" (first 100000 of 100123 fixes) · 轨迹的 速度-时间 曲线 made by the trackchart developers" ]] ||
  fail "the cut track's caption reads \"$caption\""
tool close
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "the cut track's window: exit code $exit_status"
write_track plt.plt 0.01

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
    "$export_tool" --size "$size" --walk 1 -o "$work/export.png" plt.plt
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

# chart_named ARGUMENT TRACE TRACK: the window on the track its command line names, closed at
# once; its trace, in TRACE, must be whole loads of TRACK.
chart_named() {
  "$wine" "$exe" "$1" > "$2" 2> /dev/null &
  pid=$!
  tool wait-window
  tool close
  wait_for_exit "$pid"
  [ "$exit_status" = 0 ] || fail "the window on $1: exit code $exit_status"
  check_trace "$2" "$3"
}

echo "== a track named on the command line, from an empty folder"
mkdir "$work/empty"
cd "$work/empty"
write_track "$work/named walk.plt" 0.003
chart_named "Z:${work//\//\\}\\named walk.plt" "$work/named-trace.txt" "$work/named walk.plt"

echo "== names that no ANSI code page holds"
mkdir "$work/散步"
cd "$work/散步"
write_track "散步 一.plt" 0.004
cp "$sample_track" Omega.plt
write_track "Ωmega.plt" 0.002
"$wine" "$win_export" -o "图 一.png" "散步 一.plt" || fail "no PNG named in Chinese"
"$wine" "$win_export" -o "图 一.svg" "散步 一.plt" || fail "no SVG named in Chinese"
[ "$(identify -format '%wx%h' "图 一.png")" = 800x600 ] || fail "图 一.png is no 800x600 PNG"
grep -q '<polyline ' "图 一.svg" || fail "图 一.svg holds no curve"
"$wine" "$win_export" --stats "散步 一.plt" "Ωmega.plt" > unicode.csv 2> errors.txt ||
  fail "statistics of names in Chinese and Greek: $(cat errors.txt)"
"$export_tool" --stats "散步 一.plt" "Ωmega.plt" > linux-unicode.csv
# Excel reads a CSV by its byte order mark: the Windows programs write it, Linux's do not.
[ "$(head -c 3 unicode.csv | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "the Windows CSV starts with $(head -c 8 unicode.csv | od -An -tx1)"
[ "$(head -c 5 linux-unicode.csv)" = "file," ] || fail "the Linux CSV starts with a mark"
sed -i '1s/^\xEF\xBB\xBF//' unicode.csv
[ "$(cut -d, -f1-4 unicode.csv)" = "$(cut -d, -f1-4 linux-unicode.csv)" ] ||
  fail "the rows of the names in UTF-8 differ from Linux's: $(cat unicode.csv)"
grep -q "^Ωmega.plt,11," unicode.csv || fail "Ωmega.plt was read as another file: $(cat unicode.csv)"
# Wildcards over such names, expanded by the program.
"$wine" "$win_export" --stats '*.plt' > wildcard.csv 2> errors.txt
sed -i '1s/^\xEF\xBB\xBF//' wildcard.csv
[ "$(cut -d, -f1 wildcard.csv | tail -n +2 | sort | tr '\n' ' ')" = "Omega.plt Ωmega.plt 散步 一.plt " ] ||
  fail "the wildcard named: $(cut -d, -f1 wildcard.csv | tr '\n' ' ')"
chart_named "散步 一.plt" "$work/unicode-trace.txt" "$work/散步/散步 一.plt"
echo "a track, a chart and a folder named in Chinese, and Ωmega.plt beside Omega.plt: all as on Linux"
# On a console, the names come out whole: the rows of the statistics on standard output, and the
# missing track named on standard error.
on_console console-names.txt "\"$wine\" \"$win_export\" --stats 散步*.plt 无此.plt"
[ "$console_status" = 1 ] || fail "a missing track on the console: status $console_status"
plain=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console-names.txt | tr -d '\r')
grep -q "散步 *一\.plt,11," <<< "$plain" || fail "the row of 散步 一.plt on the console: $(head -c 400 <<< "$plain" | od -c | head -n 12)"
grep -q "无此\.plt: *cannot *open" <<< "$plain" || fail "无此.plt on the console: $(head -c 400 <<< "$plain" | od -c | head -n 12)"
! grep -q $'\xEF\xBF\xBD' console-names.txt || fail "replacement characters on the console"
echo "on a console: 散步 一.plt's row and 无此.plt named, whole"
cd "$work/empty"

# close_curves WINDOWS_SVG LINUX_SVG: the two differ only where glibc's sine, cosine and arc
# cosine, which Linux keeps, round otherwise than the correctly rounded ones Windows measures
# with: a speed, and so a curve vertex's height. The worst case measured, over 114 real tracks
# (with the Windows runtime's functions), is 10 pixels, on 7 of them; the six beside the project
# move 5 vertices by one pixel. Times, and so the vertices' x, are exact on both; everything
# else is byte for byte.
close_curves() {
  paste -d '\n' "$1" "$2" | awk '
    NR % 2 { w = $0; next }
    w == $0 { if (w ~ /^<polyline/) vertices += gsub(/,/, ",", w); next }
    w !~ /^<polyline points="/ || $0 !~ /^<polyline points="/ { print "line: " substr(w, 1, 80); exit 1 }
    {
      a = w; b = $0
      sub(/^<polyline points="/, "", a); sub(/".*/, "", a)
      sub(/^<polyline points="/, "", b); sub(/".*/, "", b)
      n = split(a, pa, " ")
      if (split(b, pb, " ") != n) { print "vertex counts differ"; exit 1 }
      for (i = 1; i <= n; i++) {
        split(pa[i], va, ","); split(pb[i], vb, ",")
        d = va[2] - vb[2]
        if (va[1] != vb[1] || d > 10 || d < -10) { print "vertex " pa[i] " and " pb[i]; exit 1 }
        if (d != 0) moved++
        vertices++
      }
    }
    END {
      if (moved * 500 > vertices) { print moved " of " vertices " vertices moved"; exit 1 }
      if (moved > 0) print "  " moved " of " vertices " curve vertices higher or lower"
    }'
}

echo "== trackchart-export.exe: the window's pixels, the Linux SVG and statistics"
mkdir "$work/export"
cd "$work/export"
cp "$sample_track" sample.plt
tracks=(sample.plt)
if [ -n "$real_tracks" ] && compgen -G "$real_tracks/*.plt" > /dev/null; then
  for track in "$real_tracks"/*.plt; do
    cp "$track" .
    tracks+=("$(basename "$track")")
  done
else
  echo "no real tracks in \"$real_tracks\": the sample and generated tracks only"
  write_rough_track spikes.plt spikes
  write_rough_track far.plt far
  tracks+=(spikes.plt far.plt)
fi
# The first walk of each, which the window shows first (far.plt holds two).
for track in "${tracks[@]}"; do
  "$wine" "$win_export" --walk 1 -o windows.png "$track" ||
    fail "$track: no PNG from trackchart-export.exe"
  "$wine" "$win_export" --walk 1 -o windows.svg "$track" ||
    fail "$track: no SVG from trackchart-export.exe"
  # The Chinese face that stands in for the system font is drawn without anti-aliasing.
  colours=$(convert windows.png -format '%k' info:)
  [ "$colours" = 3 ] || fail "$track: the Windows PNG has $colours colours"
  "$export_tool" --walk 1 -o linux.svg "$track"
  if ! cmp -s windows.svg linux.svg; then
    [ "$track" = sample.plt ] || [ "$track" = spikes.plt ] || [ "$track" = far.plt ] ||
      close_curves windows.svg linux.svg ||
      fail "$track: the SVG differs from Linux's"
  fi
  cp "$track" "$work/run/plt.plt"
  (cd "$work/run" && exec "$wine" "$exe" > /dev/null 2>&1) &
  pid=$!
  tool wait-window
  tool set-client 800 600
  read -r ox oy < <(tool client-origin | tr -d '\r')
  for _ in $(seq 50); do
    import -window root -crop "800x600+$ox+$oy" +repage shot.png
    differing=$(compare -metric AE shot.png windows.png null: 2>&1 || true)
    [ "$differing" = 0 ] && break
    sleep 0.2
  done
  tool close
  wait_for_exit "$pid"
  [ "$differing" = 0 ] || fail "$track: the PNG and the window differ in $differing pixels"
  echo "$track: PNG equal to the window's client area, SVG as Linux's"
done

# Fixes, start and hours byte for byte, the band hours and shares within 1e-9. Kilometres and
# the average speed follow each system's sine, cosine and arc cosine. The worst case measured,
# over 114 real tracks (with the Windows runtime's functions), is 1.37e-5 of a track's
# kilometres: a segment between two identical fixes, whose law-of-cosines sum one system makes
# exactly 1 (0 m) and the other 1 - 2^-53 (about 9.5 cm). So they are held to 1.5e-5; the six
# tracks beside the project differ by at most 6.3e-7.
# same_figures WINDOWS_CSV LINUX_CSV: the first four columns byte for byte (the file, fixes,
# start and hours; the period, walks, fixes and hours), kilometres and the average speed within
# 1.5e-5, the rest within 1e-9; the header byte for byte.
same_figures() {
  paste -d '\n' "$1" "$2" | tr -d '\r' | awk -F, '
  NR == 1 { split($0, names) }
  NR % 2 { split($0, w); next }
  {
    for (i = 1; i <= NF; i++) {
      if (i <= 4 || NR == 2) {
        if (w[i] != $i) { print "row " NR / 2 ", column " i ": " w[i] " and " $i; exit 1 }
        continue
      }
      # The kilometres and what is divided by them.
      limit = names[i] ~ /^(km|average_kmh|moving_kmh)$/ ? 1.5e-5 : 1e-9
      d = w[i] - $i; if (d < 0) d = -d
      m = $i < 0 ? -$i : $i
      if (d > limit * m) { print "row " NR / 2 ", column " i ": " w[i] " and " $i; exit 1 }
    }
  }'
}
mkdir folder.plt
"$wine" "$win_export" --stats "${tracks[@]}" missing.plt folder.plt > windows.csv \
  2> windows-errors.txt && fail "a missing track in the statistics gave status 0"
"$export_tool" --stats "${tracks[@]}" missing.plt folder.plt > linux.csv 2> linux-errors.txt || true
sed -i '1s/^\xEF\xBB\xBF//' windows.csv
tr -d '\r' < windows-errors.txt | cmp -s - linux-errors.txt ||
  fail "the messages differ: $(cat windows-errors.txt) and $(cat linux-errors.txt)"
# A row a walk: as many as Linux writes, and one for each track at least.
[ "$(wc -l < windows.csv)" = "$(wc -l < linux.csv)" ] &&
  [ "$(wc -l < windows.csv)" -ge "$((${#tracks[@]} + 1))" ] || fail "statistics: $(cat windows.csv)"
same_figures windows.csv linux.csv || fail "the statistics differ from Linux's"
echo "statistics of ${#tracks[@]} tracks as on Linux; the same messages:"
tr -d '\r' < windows-errors.txt | tail -n 2
rmdir folder.plt

echo "== a GPX file, read through XmlLite: the same figures as Linux's through expat"
write_gpx phone.gpx 0.004
# A second segment after a pause: the logger restarted, no distance.
sed -i 's|</trkseg></trk>|</trkseg><trkseg>\n<trkpt lat="40.2" lon="116.3"><time>2009-07-06T04:00:00+01:00</time></trkpt>\n<trkpt lat="40.21" lon="116.3"><time>2009-07-06T03:15:30.5Z</time></trkpt>\n</trkseg></trk>|' phone.gpx
"$wine" "$win_export" --stats phone.gpx > windows-gpx.csv 2> errors.txt || fail "the GPX file: $(cat errors.txt)"
"$export_tool" --stats phone.gpx > linux-gpx.csv
sed -i '1s/^\xEF\xBB\xBF//' windows-gpx.csv
grep -q '^phone.gpx,13,' linux-gpx.csv || fail "the GPX file on Linux: $(cat linux-gpx.csv)"
same_figures windows-gpx.csv linux-gpx.csv || fail "the GPX figures differ from Linux's"
printf '<gpx>\n<trk><trkseg>\n<trkpt lat="1" lon="2"><time>2010-12-22T09:00:00Z</time>\n</trkseg></trk></gpx>\n' > broken.gpx
"$wine" "$win_export" --stats broken.gpx > /dev/null 2> errors.txt && fail "a malformed GPX file gave status 0"
grep -q "broken.gpx: XML that cannot be read (an end tag that does not match its start) at line 4, column" errors.txt ||
  fail "the malformed GPX file: $(cat errors.txt)"
# XmlLite's errors in words, with their place, each as Wine's XmlLite gives it.
xml_errors=(
  '<gpx><trk a=1></trk></gpx>|a quote expected|1, column 13'
  '<gpx><trk a></trk></gpx>|'"'"'='"'"' expected after an attribute name|1, column 12'
  '<gpx><!-- a -- b --></gpx>|a malformed comment|1, column 13'
  '<gpx><trk a="<"/></gpx>|'"'"'<'"'"' not allowed in an attribute value|1, column 14'
  '<gpx>]]></gpx>|'"'"']]>'"'"' outside a CDATA section|1, column 6'
  '<gpx><?xml version="1.0"?></gpx>|a processing instruction named xml|1, column 11'
  '<?xml version="1.0" encoding="bogus"?><gpx></gpx>|an encoding name that XmlLite does not take|1, column 31'
)
for case in "${xml_errors[@]}"; do
  IFS='|' read -r document words place <<< "$case"
  printf '%s\n\n' "$document" > malformed.gpx
  status=0
  "$wine" "$win_export" --stats malformed.gpx > /dev/null 2> errors.txt || status=$?
  [ "$status" = 1 ] && grep -qF "malformed.gpx: XML that cannot be read ($words) at line $place" errors.txt ||
    fail "$document: status $status: $(cat errors.txt)"
done
# The single-byte encodings Linux reads, Windows reads too, with the same figures, though
# XmlLite itself (Wine's at least) reads none of them.
for encoding in ISO-8859-1 ISO-8859-2 ISO-8859-10 windows-1252 windows-1258; do
  sed "1s/encoding=\"UTF-8\"/encoding=\"$encoding\"/; s|<trk>|<trk><name>\xA0\xA4\xAC walk</name>|" \
    phone.gpx > encoded.gpx
  grep -q "encoding=\"$encoding\"" encoded.gpx || fail "the GPX declares no encoding: $(head -n 1 encoded.gpx)"
  "$wine" "$win_export" --stats encoded.gpx > windows-encoded.csv 2> errors.txt ||
    fail "$encoding: $(cat errors.txt)"
  "$export_tool" --stats encoded.gpx > linux-encoded.csv || fail "$encoding on Linux"
  sed -i '1s/^\xEF\xBB\xBF//' windows-encoded.csv
  grep -q '^encoded.gpx,13,' linux-encoded.csv && same_figures windows-encoded.csv linux-encoded.csv ||
    fail "$encoding: the figures differ: $(cat windows-encoded.csv linux-encoded.csv)"
done
printf '<?xml version="1.0" encoding="windows-1252"?>\n<gpx><trk><name>\x81</name></trk></gpx>\n' > undefined.gpx
"$wine" "$win_export" --stats undefined.gpx > /dev/null 2> errors.txt && fail "a byte of no character was read"
grep -qF "undefined.gpx: XML that cannot be read (a byte that is no character of WINDOWS-1252) at line 2, column 17" errors.txt ||
  fail "the byte of no character: $(cat errors.txt)"
echo "GPX: $(sed -n 2p windows-gpx.csv | cut -d, -f1-5) as on Linux; malformed XML named in words with its place; single-byte encodings read as on Linux"
# Cut just after a point, with and without its line feed, and inside a tag: the points before
# the cut, said as ending early, as on Linux; never a hang (XmlLite once answered the same blank
# node for ever there).
head -c "$(grep -bo '</trkpt>' phone.gpx | sed -n 6p | cut -d: -f1)" phone.gpx > cut.gpx
printf '</trkpt>' >> cut.gpx
cp cut.gpx cut-lf.gpx
printf '\n' >> cut-lf.gpx
cp cut-lf.gpx cut-tag.gpx
printf '<trkpt lat="40.1" lo' >> cut-tag.gpx
for cut in cut.gpx cut-lf.gpx cut-tag.gpx; do
  status=0
  timeout 20 "$wine" "$win_export" --stats "$cut" > windows-cut.csv 2> errors.txt || status=$?
  [ "$status" = 0 ] || fail "$cut: status $status: $(cat errors.txt)"
  "$export_tool" --stats "$cut" > linux-cut.csv 2> linux-errors.txt
  sed -i '1s/^\xEF\xBB\xBF//' windows-cut.csv
  grep -q "^$cut,6," linux-cut.csv || fail "$cut on Linux: $(cat linux-cut.csv)"
  same_figures windows-cut.csv linux-cut.csv || fail "$cut: the figures differ from Linux's"
  tr -d '\r' < errors.txt | cmp -s - linux-errors.txt || fail "$cut: $(cat errors.txt)"
  grep -qx "trackchart-export: $cut: ends early after 6 points" linux-errors.txt ||
    fail "$cut on Linux: $(cat linux-errors.txt)"
done
echo "cut GPX files (after a point, with and without its line feed, inside a tag): the points before the cut, said as ending early, as on Linux"
# TCX as a watch exports it, read through the same handlers.
cat > watch.tcx << 'TCX'
<?xml version="1.0" encoding="UTF-8"?>
<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2">
<Activities><Activity Sport="Other"><Id>2009-07-06T06:00:00Z</Id>
<Lap StartTime="2009-07-06T06:00:00Z"><Track>
<Trackpoint><Time>2009-07-06T06:00:00Z</Time><Position><LatitudeDegrees>40.0</LatitudeDegrees><LongitudeDegrees>116.3</LongitudeDegrees></Position><AltitudeMeters>50.5</AltitudeMeters></Trackpoint>
<Trackpoint><Time>2009-07-06T06:00:30Z</Time><HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>
<Trackpoint><Time>2009-07-06T06:10:00Z</Time><Position><LatitudeDegrees>40.006</LatitudeDegrees><LongitudeDegrees>116.3</LongitudeDegrees></Position></Trackpoint>
</Track></Lap>
<Lap StartTime="2009-07-06T07:00:00Z"><Track>
<Trackpoint><Time>2009-07-06T07:00:00Z</Time><Position><LatitudeDegrees>40.01</LatitudeDegrees><LongitudeDegrees>116.3</LongitudeDegrees></Position></Trackpoint>
<Trackpoint><Time>2009-07-06T07:20:00Z</Time><Position><LatitudeDegrees>40.02</LatitudeDegrees><LongitudeDegrees>116.3</LongitudeDegrees></Position></Trackpoint>
</Track></Lap></Activity></Activities>
</TrainingCenterDatabase>
TCX
"$wine" "$win_export" --stats watch.tcx > windows-tcx.csv 2> errors.txt || fail "the TCX file: $(cat errors.txt)"
"$export_tool" --stats watch.tcx > linux-tcx.csv
sed -i '1s/^\xEF\xBB\xBF//' windows-tcx.csv
grep -q '^watch.tcx,4,' linux-tcx.csv || fail "the TCX file on Linux: $(cat linux-tcx.csv)"
same_figures windows-tcx.csv linux-tcx.csv || fail "the TCX figures differ from Linux's"
echo "TCX: $(sed -n 2p windows-tcx.csv | cut -d, -f1-5) as on Linux"

echo "== charts that do not depend on the display's scale"
# The texts are drawn at the cells' own pixel sizes: the PNG is the same bytes at 96, 120, 144
# and 192 dpi. The prefix may be the build folder's: its scale is set back at once.
"$wine" "$win_export" -o dpi-96.png "$sample_track" || fail "the chart at 96 dpi"
for dpi in 120 144 192; do
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
  status=0
  "$wine" "$win_export" -o "dpi-$dpi.png" "$sample_track" || status=$?
  "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f > /dev/null 2>&1
  [ "$status" = 0 ] || fail "the chart at $dpi dpi: status $status"
  cmp -s dpi-96.png "dpi-$dpi.png" ||
    fail "the chart at $dpi dpi differs from 96 dpi's: $(compare -metric AE dpi-96.png "dpi-$dpi.png" null: 2>&1) pixels"
done
echo "the chart's PNG the same at 96, 120, 144 and 192 dpi"

echo "== trackchart-export.exe --by: the same periods as on Linux, in the system's time zone"
# Wine takes the system's time zone from the host's, TZ here: two hours east of UTC.
for by in day week month year; do
  TZ=XST-2 "$wine" "$win_export" --by "$by" --stats "${tracks[@]}" > windows-season.csv ||
    fail "--by $by gave status $?"
  TZ=XST-2 "$export_tool" --by "$by" --stats "${tracks[@]}" > linux-season.csv
  sed -i '1s/^\xEF\xBB\xBF//' windows-season.csv
  [ "$(wc -l < windows-season.csv)" = "$(wc -l < linux-season.csv)" ] ||
    fail "--by $by: $(cat windows-season.csv) and $(cat linux-season.csv)"
  same_figures windows-season.csv linux-season.csv || fail "--by $by differs from Linux's"
  echo "--by $by: $(($(wc -l < linux-season.csv) - 1)) periods as on Linux"
done
# The rules of the walk's own year: in Los Angeles, 2006-03-20 07:30 UTC was 23:30 on the 19th
# (daylight time began on 2 April that year); today's rules would put it on the 20th.
# (In a folder of its own: the tracks here are counted by a wildcard later.)
mkdir 2006
printf 'h\r\nh\r\nh\r\nh\r\nh\r\nh\r\n40,116,0,0,38796.3125\r\n40.01,116,0,0,38796.35\r\n' > 2006/walk.plt
windows_day=$(TZ=America/Los_Angeles "$wine" "$win_export" --by day --stats 2006/walk.plt | tr -d '\r' | sed -n 2p | cut -d, -f1)
linux_day=$(TZ=America/Los_Angeles "$export_tool" --by day --stats 2006/walk.plt | sed -n 2p | cut -d, -f1)
[ "$windows_day" = 2006-03-19 ] && [ "$linux_day" = 2006-03-19 ] ||
  fail "the walk of 2006-03-20 07:30 UTC in Los Angeles falls on $windows_day on Windows, $linux_day on Linux"
echo "a walk of 2006 in Los Angeles on the day of that year's rules, on Windows as on Linux"
# The season chart drawn with GDI: its bars' rectangles where Linux's SVG has them, in their
# bands' colours. By month: the calendar of days from 2007 to 2010 would put bars on each other.
TZ=XST-2 "$wine" "$win_export" --by month --size 700x500 -o season.png "${tracks[@]}"
TZ=XST-2 "$export_tool" --by month --size 700x500 -o season.svg "${tracks[@]}"
bands=0
while read -r x y w h fill; do
  [ "$h" -gt 0 ] && [ "$fill" != ffffff ] || continue
  got=$(pixel season.png $((x + w / 2)) $((y + h / 2)))
  [ "$got" = "$fill" ] || fail "the Windows season chart shows $got where Linux's SVG has $fill"
  bands=$((bands + 1))
done < <(grep -o '<rect x="[0-9]*" y="[0-9]*" width="[0-9]*" height="[0-9]*" fill="#[0-9a-f]*"/>' season.svg |
  sed -E 's/.*x="([0-9]+)" y="([0-9]+)" width="([0-9]+)" height="([0-9]+)" fill="#([0-9a-f]+)".*/\1 \2 \3 \4 \5/')
[ "$bands" -ge 7 ] || fail "only $bands coloured rectangles in the season chart"
echo "the season chart on Windows: $bands coloured rectangles as on Linux"

echo "== trackchart-export.exe: a batch into a folder, its progress on a console"
"$wine" "$win_export" -o 'charts\' "${tracks[@]}" missing.plt 2> errors.txt &&
  fail "a missing track in a batch gave status 0"
grep -q "missing.plt: cannot open: No such file or directory" errors.txt ||
  fail "the missing track is not named: $(cat errors.txt)"
# A chart a track, or a chart a walk where it holds several (the generated far walk: two).
for track in "${tracks[@]}"; do
  chart="charts/${track%.plt}.png"
  [ -e "$chart" ] || chart="charts/${track%.plt}-1.png"
  [ "$(identify -format '%wx%h' "$chart")" = 800x600 ] || fail "the batch wrote no chart of $track"
done
# The console leaves wildcards to the program: a row for each walk of the tracks.
rows=$("$wine" "$win_export" --stats '*.plt' | wc -l)
[ "$rows" = "$("$export_tool" --stats "${tracks[@]}" | wc -l)" ] ||
  fail "*.plt gave $rows lines of statistics"
mkdir many
for i in $(seq 60); do cp sample.plt "many/walk$i.plt"; done
mv many/walk30.plt many/walk30-missing.plt.gone
# One worker and large charts: the batch of 60 takes some seconds, and progress is shown after
# the first.
on_console console.txt "\"$wine\" \"$win_export\" -j 1 --size 1600x1200 -o many-charts/ many/*.plt many/walk30.plt"
[ "$console_status" = 1 ] || fail "the batch on a console with a missing track: status $console_status"
mv many/walk30-missing.plt.gone many/walk30.plt
# A message takes the progress line's place, on a line of its own.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt | tr -d '\n' | grep -q 'tracks *trackchart-export' &&
  fail "a message is glued to the progress line: $(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt | tr '\r' '|' | head -c 400)"
# (Wine's console draws some blanks as cursor moves: the name is looked for, not the words.)
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt | grep -q 'many/walk30.plt:' ||
  fail "the missing track is not named on the console"
# Wine's console adds its own control sequences, and draws a blank already on the screen as a
# cursor move: the progress is the text between them, blanks aside. It draws the screen as it is
# when it refreshes, so a line erased soon after it was written (the last, 60/60) may never reach
# the terminal: any of the progress lines shows it.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt | tr -d ' ' | grep -q '[0-9][0-9]*/60tracks' ||
  fail "no progress line on the console: $(od -c console.txt | tail -n 5)"
[ "$(ls many-charts | wc -l)" = 59 ] || fail "the batch on a console wrote $(ls many-charts | wc -l) charts"
echo "batch: charts written, the missing track named, progress shown"

echo "== trackchart-export.exe: a short relative name whose whole path is long takes the long form"
# Windows itself (not Wine) fails a whole path over 260 characters without \\?\: every file
# call for the track and the chart, as Wine's trace shows them, names it in that form.
long_dir="$work/$(printf 'd%.0s' $(seq 100))/$(printf 'e%.0s' $(seq 80))"
sub=$(printf 'f%.0s' $(seq 70))
mkdir -p "$long_dir/$sub"
cp sample.plt "$long_dir/$sub/walk.plt"
(cd "$long_dir" && WINEDEBUG=+file "$wine" "$win_export" -o "$sub/chart.png" "$sub/walk.plt" \
  2> "$work/file-calls.txt") || fail "a long whole path: $(grep -v trace "$work/file-calls.txt" | head -n 3)"
[ -f "$long_dir/$sub/chart.png" ] || fail "no chart at the long path"
# Wine's trace cuts long names short: the calls are those that name the folders, absolutely
# (d...) or relatively (f...).
calls=$(grep -o 'CreateFileW L"[^"]*"' "$work/file-calls.txt" | grep -E 'dddddddddd|ffffffffff' || true)
[ "$(wc -l <<< "$calls")" -ge 3 ] || fail "the file calls were not seen: $calls"
! grep -vF 'CreateFileW L"\\\\?\\' <<< "$calls" ||
  fail "a long whole path named without the long form: $(grep -vF 'CreateFileW L"\\\\?\\' <<< "$calls" | head -n 2)"
echo "$(wc -l <<< "$calls") file calls, each naming the whole path in the long form"

echo "== trackchart-export.exe: outputs compared with tracks as Windows names files"
cp sample.plt guarded.plt
sum=$(md5sum guarded.plt)
for out in "guarded.plt." "guarded.plt " "GUARDED.PLT"; do
  status=0
  "$wine" "$win_export" --stats -o "$out" guarded.plt > /dev/null 2> errors.txt || status=$?
  [ "$status" = 2 ] || fail "--stats -o \"$out\" over its track: status $status: $(cat errors.txt)"
  [ "$(md5sum guarded.plt)" = "$sum" ] || fail "--stats -o \"$out\" changed the track"
done
mkdir -p cased/x cased/y
cp sample.plt cased/x/Walk.plt
write_track cased/y/walk.plt 0.003
status=0
"$wine" "$win_export" -o 'cased\out\' 'cased\x\Walk.plt' 'cased\y\walk.plt' 2> errors.txt || status=$?
[ "$status" = 1 ] && grep -q "would overwrite the chart of an earlier track" errors.txt ||
  fail "charts named apart only by case: status $status: $(cat errors.txt)"
[ "$(ls cased/out)" = Walk.png ] || fail "charts named apart only by case wrote $(ls cased/out)"
echo "outputs over tracks refused however they are written; names apart only by case are one"

echo "== trackchart-export.exe: a folder written \"DIR\\\", devices, the console's code page"
# Windows hands "new charts\" sample.plt over as one argument, new charts" sample.plt.
status=0
"$wine" "$win_export" -o 'new charts" sample.plt' sample.plt 2> errors.txt || status=$?
[ "$status" = 2 ] && grep -q 'no name holds a quote; a folder is written "DIR\\\\" or "DIR"' errors.txt ||
  fail "a folder written with \\\": status $status: $(cat errors.txt)"
[ ! -e "new charts\" sample.plt" ] && [ ! -e "new charts" ] || fail "a folder was made of it"
for arguments in "-o NUL sample.plt" "-o NUL.png sample.plt" "--svg -o NUL sample.plt" "--stats -o NUL sample.plt"; do
  status=0
  # shellcheck disable=SC2086
  "$wine" "$win_export" $arguments > /dev/null 2> errors.txt || status=$?
  [ "$status" = 0 ] || fail "$arguments: status $status: $(cat errors.txt)"
done
[ ! -e NUL ] && [ ! -e NUL.png ] || fail "a device was written as a file"
winexe="Z:${win_export//\//\\}"
on_console codepage.txt "\"$wine\" cmd /c \"chcp 437 & $winexe --version & chcp\""
[ "$console_status" = 0 ] || fail "cmd on a console: status $console_status"
[ "$(tr -d '\r' < codepage.txt | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | grep -c 'Active code page: 437')" = 2 ] ||
  fail "the console's code page was not given back: $(tr -d '\r' < codepage.txt | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | grep 'code page')"
echo "a quoted folder refused with its spelling, NUL written, the code page given back"
cd "$work/empty"

echo "== a named track that is missing: the box at once, no open dialog"
"$wine" "$exe" missing.plt > /dev/null 2>&1 &
pid=$!
text=$(tool wait-box fts | tr -d '\r')
[ "$text" = "can't open plt
missing.plt: cannot open: No such file or directory" ] || fail "the box says \"$text\""
tool dismiss-box fts
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "dismissing the box ended with exit code $exit_status"
echo "== help as Windows users ask for it"
for switch in /? --help; do
  "$wine" "$exe" "$switch" > /dev/null 2>&1 &
  pid=$!
  text=$(tool wait-box trackchart | tr -d '\r')
  grep -q '^usage: trackchart \[--no-trace\] \[--walk-gap HOURS\] \[--\] \[TRACK\]' <<< "$text" || fail "$switch: the box says \"$text\""
  # Each line of the usage is one row of the box, none wrapped a second time: the bands of
  # pixel rows with ink in them, where the box's text stands on the screen.
  place=$(tool box-text-place trackchart | tr -d '\r')
  height=$(sed 's/^[0-9]*x\([0-9]*\)+.*/\1/' <<< "$place")
  import -window root -crop "$place" +repage "$work/help.png"
  bands=$(convert "$work/help.png" -colorspace gray -threshold 50% -negate -scale "1x$height!" \
    -threshold 0 txt:- | awk 'NR > 1 { ink = ($0 ~ /#FFFFFF/) } NR > 1 && ink && !before { n++ }
      NR > 1 { before = ink } END { print n + 0 }')
  [ "$bands" = "$(wc -l <<< "$text")" ] ||
    fail "$switch: the usage's $(wc -l <<< "$text") lines take $bands rows in the box"
  tool dismiss-box trackchart
  wait_for_exit "$pid"
  [ "$exit_status" = 0 ] || fail "$switch: exit code $exit_status"
done
help=$("$wine" "$win_export" /? | tr -d '\r') || fail "trackchart-export.exe /? failed"
grep -q '^usage: trackchart-export' <<< "$help" || fail "trackchart-export.exe /?: $help"
grep -qF -- '-o DIR\ [--] TRACK...' <<< "$help" || fail "the help does not end a folder with \\: $help"
echo "the usage in a box, and on the console for the exporter, folders ending in \\"
echo "all Windows checks passed"
