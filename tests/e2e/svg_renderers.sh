#!/usr/bin/env bash
# The SVG as the viewers of Linux desktops draw it: librsvg (rsvg-convert, what GNOME's viewers
# use) and headless Chromium. Every blue pixel, the panel's and its heading's ink, lies inside
# the cells of a blue text, or in the one column after them where a glyph of Unifont's 8-pixel
# box may end (the PNG moves such a glyph left; a viewer cannot be told to): the fields stand
# apart and the heading ends inside the picture, whatever width the viewer's font gives the
# characters.
# usage: svg_renderers.sh TRACKCHART_EXPORT SAMPLE_TRACK
set -euo pipefail
tool=$(realpath "$1")
sample=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v rsvg-convert > /dev/null || fail "no rsvg-convert: install librsvg2-bin"
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || fail "no chromium: install chromium"

# blue_outside_cells SVG PNG: the blue pixels of PNG outside the cells of SVG's blue texts.
blue_outside_cells() {
  # The white box before each blue text: its cells.
  awk '/^<rect x="/ { box = $0; next }
       /^<text / && /fill="#0000ff"/ {
         match(box, /x="[-0-9]*"/); x = substr(box, RSTART + 3, RLENGTH - 4)
         match(box, /y="[-0-9]*"/); y = substr(box, RSTART + 3, RLENGTH - 4)
         match(box, /width="[0-9]*"/); w = substr(box, RSTART + 7, RLENGTH - 8)
         print x, y, w
       }
       { box = "" }' "$1" > cells.txt
  [ "$(wc -l < cells.txt)" = 32 ] || fail "$1 has $(wc -l < cells.txt) blue texts"
  convert "$2" -depth 8 txt:- | awk '
    NR == FNR { x[NR] = $1; y[NR] = $2; w[NR] = $3; n = NR; next }
    /^#/ { next }
    {
      split($1, at, /[,:]/); px = at[1]; py = at[2]
      gsub(/[()]/, " ", $2); split($2, rgb, /[ ,]+/)
      r = rgb[2]; g = rgb[3]; b = rgb[4]
      if (!(b > r + 60 && b > g + 60)) next
      inside = 0
      for (i = 1; i <= n && !inside; i++) {
        inside = px >= x[i] && px <= x[i] + w[i] && py >= y[i] && py < y[i] + 16
      }
      if (!inside) { outside++; if (outside <= 3) printf "blue at %d,%d\n", px, py > "/dev/stderr" }
    }
    END { print outside + 0 }' cells.txt -
}

for size in 800x600 640x480; do
  "$tool" --size "$size" -o chart.svg "$sample"
  rsvg-convert -b white chart.svg -o rsvg.png
  "$chromium" --headless --disable-gpu --no-sandbox --hide-scrollbars \
    --window-size="${size/x/,}" --screenshot="$work/chromium.png" "file://$work/chart.svg" \
    > chromium.log 2>&1 || fail "chromium: $(tail -n 3 chromium.log)"
  for shot in rsvg.png chromium.png; do
    [ "$(identify -format '%wx%h' "$shot")" = "$size" ] || fail "$shot is not $size"
    outside=$(blue_outside_cells chart.svg "$shot")
    [ "$outside" = 0 ] || fail "$size, ${shot%.png}: $outside blue pixels outside the cells of their texts"
    inside=$(convert "$shot" -fx '(b > r + 0.25 && b > g + 0.25) ? 1 : 0' -format '%[fx:mean*w*h]' info:)
    [ "${inside%.*}" -ge 300 ] || fail "$size, ${shot%.png}: only $inside blue pixels: the panel is not drawn"
    echo "$size, ${shot%.png}: ${inside%.*} blue pixels, every one inside the cells of its text"
  done
done
