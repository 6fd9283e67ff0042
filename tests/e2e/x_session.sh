# Helpers for tests that run real programs on a private Xvfb display. Source it, then call
# start_xvfb; the display and the work folder go away on exit.
set -euo pipefail
# The programs under test read no input of the runner's: theirs is empty on every machine.
exec < /dev/null

work=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/end_child.sh"
# The servers end before the folder goes, so that none writes into it while it is removed; a
# folder that still cannot be removed is named, and the test's own status stands.
cleanup() {
  if [ -n "$openbox_pid" ]; then end_child "$openbox_pid" 50; fi
  if [ -n "$xvfb_pid" ]; then end_child "$xvfb_pid" 50; fi
  for _ in 1 2 3 4 5; do
    rm -rf "$work" 2> /dev/null && return 0
    sleep 0.2
  done
  echo "note: $work could not be removed" >&2
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# On a desktop, zenity or kdialog is installed: no test may reach the real chooser, which would
# wait for a person. These stand-ins come first on PATH; a test that reaches one fails with their
# words. A test that means to reach a chooser puts its own before them, and names the desktop
# whose chooser it expects (XDG_CURRENT_DESKTOP: KDE asks kdialog first, any other zenity).
mkdir "$work/stand-in-choosers"
for chooser in zenity kdialog; do
  printf '#!/bin/sh\necho "a test reached the file chooser" >&2\nexit 5\n' > "$work/stand-in-choosers/$chooser"
  chmod +x "$work/stand-in-choosers/$chooser"
done
export PATH="$work/stand-in-choosers:$PATH"

# start_xvfb [WxHxD]: a new Xvfb on a display number that it picks itself, as DISPLAY, with a
# screen of 1280x1024x24 unless told otherwise.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 3> "$work/display" \
    > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n 1 "$work/display")"
      xdpyinfo > /dev/null 2>&1 && return 0
    fi
    sleep 0.1
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# start_wine: the 64-bit Wine loader as $wine and its server as $wineserver, wherever the
# installed packages put them (Debian keeps the loader out of PATH), with a UTF-8 locale (Wine
# reads Unix file names by the locale: a UTF-8 one, for names of every language) and the prefix
# of the build folder when one is given (made once, by the first run), else one of this run's
# own. The server is ended with the test.
start_wine() {
  wine=$(command -v wine64 || dpkg -L wine64 2> /dev/null | grep -m 1 '/wine64$' || true)
  [ -n "$wine" ] && [ -x "$wine" ] || fail "no 64-bit Wine loader: install the wine64 package"
  wineserver=$(command -v wineserver || dpkg -L libwine 2> /dev/null | grep -m 1 '/wineserver$' || true)
  [ -n "$wineserver" ] || fail "no wineserver: install the wine package"
  export WINEPREFIX="${TRACKCHART_WINE_PREFIX:-$work/prefix}" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  trap '"$wineserver" -k 2> /dev/null || true; cleanup' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i > "$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 3 "$work/wineboot.log")"
    echo "a Wine prefix made in $WINEPREFIX"
  fi
}

# on_console OUTPUT COMMAND: the shell command line COMMAND on a terminal of its own, as from a
# console window; what the terminal showed goes to OUTPUT, the status to console_status. The
# terminal's input is empty, whatever the test's own input is. In one run the terminal showed
# nothing at all of a Windows program that ended with the right status (cause not found, not seen
# again in a hundred runs): a terminal that shows no text is tried once more, and the log says so.
on_console() {
  local output=$1 command=$2 attempt
  for attempt in 1 2; do
    console_status=0
    script -qfec "$command" /dev/null > "$output" < /dev/null || console_status=$?
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$output" | tr -d '\r\n ' | grep -q . && return 0
    [ "$attempt" = 2 ] || echo "the terminal showed nothing: once more"
  done
}

# start_openbox: the openbox window manager on DISPLAY, for tests under a real desktop session.
start_openbox() {
  openbox --sm-disable > "$work/openbox.log" 2>&1 &
  openbox_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# wait_for_window ARGS...: the id of the first window xdotool search ARGS finds, within 20 s.
wait_for_window() {
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search "$@" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "no window for: $*"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.05 s until it succeeds; its last status
# after SECONDS.
wait_until() {
  local tries=$(($1 * 20))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}

# wait_settled FILE: until FILE has not grown for half a second, at most 10 s.
wait_settled() {
  local size previous=-1
  for _ in $(seq 20); do
    size=$(stat -c %s "$1")
    [ "$size" = "$previous" ] && return 0
    previous=$size
    sleep 0.5
  done
  fail "$1 kept growing"
}

# wait_for_exit PID: sets exit_status to the exit status of the shell's child PID, which must
# end within 20 s.
wait_for_exit() {
  for _ in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then
      exit_status=0
      wait "$1" || exit_status=$?
      return 0
    fi
    sleep 0.1
  done
  fail "process $1 did not end"
}

# pixel FILE X Y: the pixel's colour as rrggbb.
pixel() {
  convert "$1" -format "%[hex:p{$2,$3}]" info: | tr 'A-F' 'a-f' | cut -c1-6
}

# count_colour FILE GEOMETRY: how many pixels in the region are clearly blue.
count_blue() {
  convert "$1" -crop "$2" +repage -fx '(b>0.6 && r<0.4 && g<0.4) ? 1 : 0' -format '%[fx:mean*w*h]' info:
}

# write_track FILE LATITUDE_STEP: ten fixes 15 minutes apart, walking north.
write_track() {
  {
    printf 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n'
    printf 'Reserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n'
    for i in $(seq 0 10); do
      awk -v i="$i" -v step="$2" 'BEGIN { printf "%.6f,116.300000,0,100,%.10f\r\n", 40 + i * step * (1 + (i % 3) / 4), 40000 + i / 96 }'
    done
  } > "$1.new"
  mv "$1.new" "$1"  # at once: a load sees the old file or the new one
}

# write_gpx FILE STEP: the walk write_track writes, as a phone's GPX: the same places, its times
# as ISO 8601 in UTC.
write_gpx() {
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="test">\n<trk><trkseg>\n'
    for i in $(seq 0 10); do
      awk -v i="$i" -v step="$2" 'BEGIN { printf "<trkpt lat=\"%.6f\" lon=\"116.300000\"><ele>30.48</ele><time>2009-07-06T%02d:%02d:00Z</time></trkpt>\n", 40 + i * step * (1 + (i % 3) / 4), int(i * 15 / 60), (i * 15) % 60 }'
    done
    printf '</trkseg></trk>\n</gpx>\n'
  } > "$1.new"
  mv "$1.new" "$1"
}

# check_picture SHOT TRACK WIDTH HEIGHT: frame, speed grid, curve vertices and panel, where
# the export of the same track at the same size puts them.
check_picture() {
  local shot=$1 track=$2 w=$3 h=$4
  local size
  size=$(identify -format '%wx%h' "$shot")
  [ "$size" = "${w}x${h}" ] || fail "screenshot is $size, not ${w}x${h}"
  [ "$(pixel "$shot" 40 200)" = 000000 ] || fail "no frame at x = 40"
  [ "$(pixel "$shot" $((w - 80)) 200)" = 000000 ] || fail "no frame at x = W - 80"
  [ "$(pixel "$shot" 39 200)" = ffffff ] || fail "left of the frame is not white"
  [ "$(pixel "$shot" 300 20)" = 000000 ] || fail "no frame at y = 20"
  [ "$(pixel "$shot" 300 $((h - 40)))" = 000000 ] || fail "no frame at y = H - 40"
  for s in 1 2 3 4 5 6 7 8 9; do
    local grid_y=$(((h - 40) - ((h - 60) * s) / 10))
    for x in 45 $((w / 3)) $((w - 90)); do
      [ "$(pixel "$shot" "$x" "$grid_y")" = 000000 ] || fail "no $s km/h line at $x,$grid_y"
    done
  done
  # The curve passes through the vertices the export computes for the same size.
  "$export_tool" --size "${w}x${h}" -o "$work/chart.svg" "$track"
  local vertices
  vertices=$(sed -n 's/.*<polyline points="\([^"]*\)".*/\1/p' "$work/chart.svg" | tr ' ' '\n')
  local count=0
  for vertex in $(echo "$vertices" | head -n -1); do
    local x=${vertex%,*} y=${vertex#*,}
    # Vertices above or below the frame may lie under the opaque cells of the heading or labels.
    if [ "$y" -ge 20 ] && [ "$y" -le $((h - 40)) ]; then
      [ "$(pixel "$shot" "$x" "$y")" = 000000 ] || fail "curve misses vertex $x,$y"
      count=$((count + 1))
    fi
  done
  [ "$count" -ge 5 ] || fail "only $count vertices checked"
  local blue
  blue=$(count_blue "$shot" "80x400+$((w - 80))+0")
  [ "${blue%.*}" -gt 200 ] || fail "no blue panel ($blue blue pixels)"
}

# shoot ID FILE WIDTH [HEIGHT TRACK]: a screenshot of the window once it shows its frame at
# W - 80; given a track, once it shows exactly what the exporter draws of that track at that size
# (the paints due after a resize or a change of the file have landed), within 10 s.
shoot() {
  local expected=""
  if [ $# -ge 5 ]; then
    expected="$work/expected-$4.png"
    "$export_tool" --size "${3}x$4" -o "$expected" "$5"
  fi
  local differing=""
  for _ in $(seq 100); do
    if import -window "$1" "$2" 2>/dev/null && [ "$(pixel "$2" $(($3 - 80)) 100)" = 000000 ]; then
      [ -z "$expected" ] && return 0
      differing=$(compare -metric AE "$2" "$expected" null: 2>&1 || true)
      [ "$differing" = 0 ] && return 0
    fi
    sleep 0.1
  done
  [ -n "$differing" ] && fail "the window never showed the exported chart ($differing pixels differ)"
  fail "the window never showed its frame at $(($3 - 80))"
}

# check_trace TRACE TRACK...: the trace is whole loads, of the first track, then of the next, and
# so on, as the file was replaced while the program ran.
check_trace() {
  local trace=$1
  shift
  local count=0
  local -a sizes
  for track in "$@"; do
    mkdir -p "$work/one-load-$count"
    cp "$track" "$work/one-load-$count/plt.plt"
    (cd "$work/one-load-$count" && "$trace_tool" > "$work/one-load-$count.txt")
    sizes[$count]=$(stat -c %s "$work/one-load-$count.txt")
    count=$((count + 1))
  done
  local total offset=0 current=0 loads=0
  total=$(stat -c %s "$trace")
  while [ "$offset" -lt "$total" ]; do
    while ! cmp -s -i "$offset:0" -n "${sizes[$current]}" "$trace" "$work/one-load-$current.txt"; do
      current=$((current + 1))
      [ "$current" -lt "$count" ] || fail "the trace is not whole loads of the track (byte $offset)"
    done
    offset=$((offset + sizes[current]))
    loads=$((loads + 1))
  done
  [ "$loads" -gt 0 ] || fail "no trace"
  [ "$offset" = "$total" ] || fail "the trace ends inside a load"
}

# write_rough_track FILE KIND: a track that stresses the plot, a fix every ten minutes for three
# hours, walking north.
#   spikes      speeds jumping between walking pace and 100 to 1,000 km/h: steep lines above the
#               frame
#   zero-steps  fixes logged twice in one second, moved and not: vertices on the frame's top edge
#   far         one second at a million km/h, one second backwards in time, and a fix dated a year
#               early: vertices far above, below and left of the window
write_rough_track() {
  awk -v kind="$2" 'BEGIN {
    printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
    printf "Reserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n"
    lat = 40; day = 40000; kmPerDegree = 111.19
    for (i = 0; i <= 18; i++) {
      hours = 1 / 6; km = (2 + i % 4) * hours
      if (kind == "spikes" && i % 3 == 1) km = (40 + 60 * i) * hours
      if (kind == "far" && i == 5) { hours = 1 / 3600; km = 280 }
      if (kind == "far" && i == 9) { hours = -1 / 3600; km = 50 }
      if (kind == "far" && i == 12) hours = -365 * 24
      if (kind == "far" && i == 13) hours = 365 * 24 + 1 / 6
      if (i > 0) { lat += km / kmPerDegree; day += hours / 24 }
      printf "%.6f,116.300000,0,100,%.10f\r\n", lat, day
      if (kind == "zero-steps" && i % 5 == 2) {
        if (i % 2 == 0) lat += 0.001
        printf "%.6f,116.300000,0,100,%.10f\r\n", lat, day
      }
    }
  }' > "$1"
}
