#!/usr/bin/env bash
# The Windows program under Wine on Xvfb: the picture at the same pixels as on Linux, the
# Chinese caption, the trace, closing, and the missing-file box.
# usage: wine_window.sh TRACKCHART_EXE WIN_TOOL_EXE TRACKCHART_EXPORT TRACKCHART_TRACE
source "$(dirname "$0")/x_session.sh"
exe=$(realpath "$1")
win_tool=$(realpath "$2")
export_tool=$(realpath "$3")
trace_tool=$(realpath "$4")
start_xvfb

wine=/usr/lib/wine/wine64
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { /usr/lib/wine/wineserver -k 2>/dev/null || true; }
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

echo "== no track file"
mkdir "$work/empty"
cd "$work/empty"
"$wine" "$exe" > /dev/null 2>&1 &
pid=$!
text=$(tool wait-box fts | tr -d '\r')
[ "$text" = "can't open plt" ] || fail "the box says \"$text\""
tool dismiss-box fts
wait_for_exit "$pid"
[ "$exit_status" = 0 ] || fail "dismissing the box ended with exit code $exit_status"
echo "all Windows checks passed"
