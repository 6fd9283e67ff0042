# Helpers for tests that run real programs on a private Xvfb display. Source it, then call
# start_xvfb DISPLAY_NUMBER; the display and the work folder go away on exit.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_xvfb() {
  export DISPLAY=":$1"
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    xdpyinfo > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb did not start on $DISPLAY"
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
