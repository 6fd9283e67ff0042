#!/usr/bin/env bash
# Texts in the cells of a Chinese Windows, on the sample and the real tracks at 800x600: each
# chart holds exactly white, black and blue; every blue pixel lies inside the cells of a panel
# text (from the drawing calls, as the SVG lists them); every panel text has ink; and the
# percent signs lie wholly inside the picture.
# usage: text_cells.sh TRACKCHART_EXPORT SAMPLE_TRACK [REAL_TRACKS_DIR]
set -euo pipefail
tool=$(realpath "$1")
tracks=("$(realpath "$2")")
if [ -d "${3:-}" ] && compgen -G "$3/*.plt" > /dev/null; then
  tracks+=("$3"/*.plt)
else
  echo "skipped the real tracks: none in ${3:-(no folder given)}; checking the sample"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for track in "${tracks[@]}"; do
  name=$(basename "$track")
  "$tool" --size 800x600 -o "$work/chart.png" "$track"
  "$tool" --size 800x600 -o "$work/chart.svg" "$track"
  colours=$(convert "$work/chart.png" -format '%k' info:)
  [ "$colours" = 3 ] || fail "$name: $colours colours"
  # The cells of the blue texts: x, y, width, and whether the text is the percent sign.
  sed -n 's/.*<text x="\([0-9-]*\)" y="\([0-9-]*\)" [^>]*textLength="\([0-9]*\)"[^>]*fill="#0000ff"[^>]*>\([^<]*\)<.*/\1 \2 \3 \4/p' \
    "$work/chart.svg" > "$work/cells.txt"
  [ "$(wc -l < "$work/cells.txt")" = 32 ] || fail "$name: $(wc -l < "$work/cells.txt") blue texts"
  convert "$work/chart.png" -depth 8 txt:- | awk -v name="$name" -v width=800 '
    NR == FNR { x[NR] = $1; y[NR] = $2; w[NR] = $3; text[NR] = $4; n = NR; next }
    /^#/ { next }
    {
      split($1, at, /[,:]/); px = at[1]; py = at[2]; colour = $3
      if (colour != "#0000FF") next
      inside = 0
      for (i = 1; i <= n; i++) {
        if (px >= x[i] && px < x[i] + w[i] && py >= y[i] && py < y[i] + 16) { ink[i]++; inside = 1 }
      }
      if (!inside) { printf "%s: a blue pixel at %d,%d outside every cell\n", name, px, py; bad = 1; exit 1 }
    }
    END {
      if (bad) exit 1
      for (i = 1; i <= n; i++) {
        if (ink[i] == 0) { printf "%s: no ink in \"%s\" at %d,%d\n", name, text[i], x[i], y[i]; exit 1 }
        if (text[i] == "%" && x[i] + w[i] > width) { printf "%s: the %% at %d is cut\n", name, x[i]; exit 1 }
      }
      printf "%s: 3 colours, %d blue texts with ink, every blue pixel in their cells\n", name, n
    }' "$work/cells.txt" - || fail "$name: texts outside their cells"
done
echo "all text cell checks passed"
