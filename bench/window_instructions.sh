#!/usr/bin/env bash
# Counts with callgrind what the window does with a walk of 100,000 fixes (the table's limit):
# its first paint (load, metrics, bands and drawing into the back buffer) and a repaint (the
# load repeated from the kept bytes, then the drawing).
# usage: window_instructions.sh WINDOW_PAINT [FIRST_LIMIT REPAINT_LIMIT]
# With the limits, exits non-zero when a count is above its own.
set -euo pipefail
tool=$(realpath "$1")
first_limit=${2:-}
repaint_limit=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$(dirname "$0")/write_walk.sh" "$work/walk.plt" 100000
cd "$work"
count() {
  valgrind --tool=callgrind --callgrind-out-file="$1.out" --toggle-collect="$1" "$tool" walk.plt \
    > /dev/null 2> "$1.log"
  grep -E '^summary:|^totals:' "$1.out" | head -n 1 | awk '{print $2}'
}
first=$(count FirstPaint)
repaint=$(count Repaint)
echo "a walk of 100000 fixes in the window: first paint $first instructions, repaint $repaint"
status=0
if [ -n "$first_limit" ] && [ "$first" -gt "$first_limit" ]; then
  echo "the first paint is above the limit of $first_limit" >&2
  status=1
fi
if [ -n "$repaint_limit" ] && [ "$repaint" -gt "$repaint_limit" ]; then
  echo "the repaint is above the limit of $repaint_limit" >&2
  status=1
fi
exit "$status"
