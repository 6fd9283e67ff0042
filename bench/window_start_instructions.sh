#!/usr/bin/env bash
# Counts with callgrind what the real window does from the start of its process to the end of its
# first paint (EndPaint), a walk of 100,000 fixes named on its command line, its trace written to
# a file: the program's start, the X connection, the fonts, the messages that make and show the
# window, the load with its trace, and the paint. The window runs on an Xvfb of its own.
# usage: window_start_instructions.sh TRACKCHART [LIMIT]
# With LIMIT, exits non-zero when the count is above it.
set -euo pipefail
tool=$(realpath "$1")
limit=${2:-}
work=$(mktemp -d)
xvfb=""
window=""
source "$(dirname "$0")/end_child.sh"
# The window and the server end before the folder goes: valgrind writes the window's last counts
# into it as the window ends. What is left of the folder then is named; the count's status stands.
cleanup() {
  if [ -n "$window" ]; then end_child "$window"; fi
  if [ -n "$xvfb" ]; then end_child "$xvfb"; fi
  rm -rf "$work" || echo "note: $work could not be removed" >&2
}
trap cleanup EXIT
bash "$(dirname "$0")/write_walk.sh" "$work/walk.plt" 100000
cd "$work"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> display > xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "Xvfb did not start: $(cat xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(head -n 1 display)"
# The counts up to the end of the first EndPaint are dumped as callgrind.out.1.
valgrind --tool=callgrind --dump-after='EndPaint*' --callgrind-out-file=callgrind.out \
  "$tool" walk.plt > trace.txt 2> valgrind.log &
window=$!
for _ in $(seq 1200); do
  grep -qs "^totals:" callgrind.out.1 && break
  kill -0 "$window" 2> /dev/null || { echo "the window ended: $(tail -n 5 valgrind.log)" >&2; exit 1; }
  sleep 0.1
done
grep -qs "^totals:" callgrind.out.1 || { echo "no paint within two minutes" >&2; exit 1; }
count=$(grep -E '^summary:|^totals:' callgrind.out.1 | head -n 1 | awk '{print $2}')
echo "the window of a 100000-fix walk, from its start to its first paint: $count instructions"
if [ -n "$limit" ] && [ "$count" -gt "$limit" ]; then
  echo "above the limit of $limit instructions" >&2
  exit 1
fi
