#!/usr/bin/env bash
# trackchart-export: PNG and SVG of the same chart, and clear failures.
# usage: export.sh TRACKCHART_EXPORT SAMPLE_TRACK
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

echo "== SVG: one element per drawing call, at the call's coordinates"
"$tool" --size 640x480 -o chart.svg "$sample" > out.txt
[ ! -s out.txt ] || fail "the export wrote to standard output"
grep -q '<line x1="40" y1="20" x2="40" y2="440" stroke="#000000"/>' chart.svg || fail "no frame"
[ "$(grep -c '<line ' chart.svg)" -ge $((4 + 9)) ] || fail "too few lines"
[ "$(grep -c '<polyline ' chart.svg)" = 1 ] || fail "not one polyline"
grep -q '<polyline points="40,440 ' chart.svg || fail "the curve does not start at (40, H - 40)"
# Every character is set to its cell: 7 pixels for a single-byte one, 14 for a double-byte one;
# flat.svg writes each tspan as [x] and its character.
sed -E 's#<tspan x="([-0-9]+)"( font-size="14")?>([^<]*)</tspan>#[\1]\3#g' chart.svg > flat.svg
grep -q '<tspan x="0" font-size="14">速</tspan><tspan x="14" font-size="14">度</tspan><tspan x="28">(</tspan>' chart.svg ||
  fail "the Chinese characters are not at the size of their cells"
grep -qF '<text y="0" dy="14" fill="#000000" xml:space="preserve">[0]速[14]度[28]([35]公[49]里[63]/[70]小[84]时[98])</text>' flat.svg ||
  fail "speed caption missing or not decoded"
grep -qF "font-family=\"Unifont, 'WenQuanYi Zen Hei Sharp', " chart.svg || fail "the two faces are not named first"
grep -qF '<text y="440" dy="14" fill="#000000" xml:space="preserve">[568]时[582]间[596]([603]小[617]时[631])</text>' flat.svg ||
  fail "time caption"
grep -q '<text y="0" dy="14" fill="#0000ff" xml:space="preserve">\[380\]速\[394\]度\[408\]v' flat.svg ||
  fail "panel heading"
[ "$(grep -c 'fill="#0000ff"' chart.svg)" = $((1 + 7 * 4 + 3)) ] || fail "blue panel texts"

echo "== PNG at the given size"
"$tool" --size 321x200 -o chart.png "$sample"
[ "$(identify -format '%wx%h' chart.png)" = 321x200 ] || fail "PNG size"
[ "$(convert chart.png -format '%[hex:p{40,100}]' info: | cut -c1-6)" = 000000 ] || fail "PNG frame"
cp "$sample" plt.plt
"$tool" && [ -f chart.png ] || fail "defaults: plt.plt to chart.png"

echo "== standard output: -o -"
"$tool" --size 321x200 -o - "$sample" > stdout.png 2> err.txt || fail "-o -: $(cat err.txt)"
[ "$(head -c 8 stdout.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "-o - wrote no PNG"
"$tool" --size 321x200 -o file.png "$sample"
cmp -s stdout.png file.png || fail "the PNG on standard output is not the PNG of the file"
"$tool" --svg -o - "$sample" > stdout.svg && grep -q '<polyline ' stdout.svg || fail "--svg -o -"
"$tool" --stats -o - "$sample" > stdout.csv && [ "$(sed -n 2p stdout.csv | cut -d, -f2)" = 1376 ] ||
  fail "--stats -o -: $(cat stdout.csv)"
[ ! -e ./- ] || fail "a file named - was written"
status=0
"$tool" -o - "$sample" "$sample" > /dev/null 2> err.txt || status=$?
[ "$status" = 2 ] && grep -q 'writes one chart to standard output' err.txt ||
  fail "a batch to standard output: status $status, $(cat err.txt)"

echo "== a chart is never written onto a terminal; the CSV may be"
# script runs the program on a terminal of its own and ends with its status.
status=0
script -qec "\"$tool\" -o - \"$sample\"" /dev/null < /dev/null > terminal.txt 2>&1 || status=$?
[ "$status" = 2 ] && grep -q 'standard output is a terminal' terminal.txt ||
  fail "-o - on a terminal: status $status, $(head -c 300 terminal.txt)"
! grep -qa PNG terminal.txt || fail "PNG bytes reached the terminal"
script -qec "\"$tool\" --stats \"$sample\"" /dev/null < /dev/null > terminal.txt 2>&1 ||
  fail "--stats on a terminal: $(cat terminal.txt)"
grep -q '^file,fixes' terminal.txt || fail "the CSV did not reach the terminal"

echo "== --version"
[ "$("$tool" --version)" = "trackchart-export $(sed -n 's/^project(trackchart VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] ||
  fail "--version says $("$tool" --version)"

echo "== failures"
expect_failure() {
  local status=0
  "$tool" "$@" > /dev/null 2> err.txt || status=$?
  [ "$status" -ne 0 ] || fail "succeeded: $*"
  grep -q '^trackchart-export: ' err.txt || fail "no message for: $*"
}
expect_failure --size 0x10 "$sample"
expect_failure --size 10 "$sample"
expect_failure --size 10x20y "$sample"
expect_failure --size
expect_failure -o chart.gif "$sample"
expect_failure --bogus "$sample"
expect_failure "$sample" "$sample"
expect_failure missing.plt
mkdir folder.plt
expect_failure folder.plt
expect_failure -o /nonexistent/dir/chart.png "$sample"
expect_failure -o /nonexistent/dir/chart.svg "$sample"
echo "all export checks passed"
