#!/usr/bin/env bash
# Texts in their cells, 7 pixels wide for a single-byte character and 14 for a double-byte one,
# on the sample and the real tracks at 800x600: each chart holds exactly white, black and blue;
# every text's cells (from the drawing calls, as the SVG lists them) lie inside the picture, on
# a white box of their own in the SVG, and the texts of one line stand apart; every blue pixel
# lies inside the cells of a panel text; every panel text has ink.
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
  # Every text right after the white box of its cells, its opaque background, each of its
  # characters at a cell inside the box; then each text as x, y, width of its cells and its
  # bytes in UTF-8 (texts.txt), and the blue ones alike (cells.txt).
  awk -v name="$name" -v texts="$work/texts.txt" -v cells="$work/cells.txt" '
    /^<rect x="/ { box = $0; next }
    /^<text / {
      match($0, /y="[-0-9]*"/); y = substr($0, RSTART + 3, RLENGTH - 4)
      # Each character in a tspan of its own, at the x of its cell.
      rest = $0; n = 0; text = ""
      while (match(rest, /<tspan x="[-0-9]*"( font-size="14")?>[^<]*<\/tspan>/)) {
        span = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        match(span, /x="[-0-9]*"/); x[++n] = substr(span, RSTART + 3, RLENGTH - 4) + 0
        sub(/^<tspan [^>]*>/, "", span); sub(/<\/tspan>$/, "", span); text = text span
      }
      if (!match(box, /^<rect x="[-0-9]*" y="[-0-9]*" width="[0-9]*" height="16" fill="#ffffff"\/>$/)) {
        printf "%s: no background box before %s\n", name, $0; exit 1
      }
      match(box, /x="[-0-9]*"/); bx = substr(box, RSTART + 3, RLENGTH - 4) + 0
      match(box, /y="[-0-9]*"/); by = substr(box, RSTART + 3, RLENGTH - 4)
      match(box, /width="[0-9]*"/); width = substr(box, RSTART + 7, RLENGTH - 8) + 0
      if (bx != x[1] || by != y) { printf "%s: the box before %s is elsewhere\n", name, $0; exit 1 }
      for (i = 1; i <= n; i++) {
        if (x[i] < bx || x[i] >= bx + width || (i > 1 && x[i] <= x[i - 1])) {
          printf "%s: a character of %s stands outside its cells\n", name, $0; exit 1
        }
      }
      print x[1], y, width, text > texts
      if ($0 ~ /fill="#0000ff"/) print x[1], y, width, text > cells
      count++
    }
    { box = "" }
    END { printf "%s: %d texts, each on its background box, each character in a cell\n", name, count }' \
    "$work/chart.svg" || fail "$name: a text without its background"
  # The captions' Chinese characters take 3 bytes in UTF-8 and 2 in GBK.
  LC_ALL=C awk -v name="$name" '
    {
      x[NR] = $1; y[NR] = $2; w[NR] = $3; text[NR] = $0; sub(/^[^ ]* [^ ]* [^ ]* /, "", text[NR])
      plain = text[NR]; gsub(/&(gt|lt|amp|quot);/, "x", plain)
      ascii = 0; high = 0
      for (i = 1; i <= length(plain); i++) if (substr(plain, i, 1) > "\177") high++; else ascii++
      bytes = ascii + high / 3 * 2
      if (w[NR] != 7 * bytes) { printf "%s: \"%s\" is %d wide, not 7 per byte\n", name, text[NR], w[NR]; exit 1 }
      if (x[NR] < 0 || y[NR] < 0 || x[NR] + w[NR] > 800 || y[NR] + 16 > 600) {
        printf "%s: \"%s\" at %d,%d, %d wide, leaves the picture\n", name, text[NR], x[NR], y[NR], w[NR]; exit 1
      }
    }
    END {
      for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++) {
        if (y[i] == y[j] && x[i] < x[j] + w[j] && x[j] < x[i] + w[i]) {
          printf "%s: \"%s\" and \"%s\" overlap on the line at y = %d\n", name, text[i], text[j], y[i]; exit 1
        }
      }
      printf "%s: %d texts inside the picture, apart on every line\n", name, NR
    }' "$work/texts.txt" || fail "$name: texts off the layout"
  # The cells of the blue texts (cells.txt, above): x, y, width, and the text.
  [ "$(wc -l < "$work/cells.txt")" = 32 ] || fail "$name: $(wc -l < "$work/cells.txt") blue texts"
  convert "$work/chart.png" -depth 8 txt:- | awk -v name="$name" '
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
      }
      printf "%s: 3 colours, %d blue texts with ink, every blue pixel in their cells\n", name, n
    }' "$work/cells.txt" - || fail "$name: texts outside their cells"
done
echo "all text cell checks passed"
