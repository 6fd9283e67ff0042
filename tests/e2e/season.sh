#!/usr/bin/env bash
# trackchart-export --by: walks summed by period on the local calendar, as CSV and as a picture of
# stacked bars.
# usage: season.sh TRACKCHART_EXPORT
source "$(dirname "$0")/x_session.sh"  # the work folder and fail; no display is started
tool=$(realpath "$1")
cd "$work"

# walk FILE START_DAYS SPEED...: a walk due north from 40N starting at the day count, one
# quarter-hour segment at each speed (km/h), every speed well inside its band.
walk() {
  local file=$1 start=$2
  shift 2
  awk -v start="$start" -v speeds="$*" 'BEGIN {
    printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
    printf "Reserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n"
    n = split(speeds, v, " "); lat = 40; t = start
    printf "%.8f,116.00000000,0,100,%.10f\r\n", lat, t
    for (i = 1; i <= n; i++) {
      lat += v[i] * 0.25 / 111.19492664455873; t += 0.25 / 24
      printf "%.8f,116.00000000,0,100,%.10f\r\n", lat, t
    }
  }' > "$file"
}

# Across the end of April 2024 and the end of 2024 (UTC): start day counts and speeds.
walk apr30.plt 45412.75 1.2 3.5 4.5                # 2024-04-30 18:00
walk may01a.plt 45413.25 0.2 7 7 2.5              # 2024-05-01 06:00
walk may01b.plt 45413.6 5.5                        # 2024-05-01 14:24
walk dec31.plt 45657.5 4.5 4.5 0.2                 # 2024-12-31 12:00
walk jan01.plt 45658.4 3.5                         # 2025-01-01 09:36
walks=(apr30.plt may01a.plt may01b.plt dec31.plt jan01.plt)
export TZ=UTC0

echo "== the hours of each band, by hand, summed by month and by year"
"$tool" --by month --stats "${walks[@]}" > months.csv
"$tool" --by year --stats "${walks[@]}" > years.csv
header="period,walks,fixes,hours,km,average_kmh,hours_ge6,hours_5to6,hours_4to5,hours_3to4,hours_2to3,hours_0.5to2,hours_lt0.5,share_ge6,share_5to6,share_4to5,share_3to4,share_2to3,share_0.5to2,share_lt0.5,moving_hours,moving_kmh"
[ "$(head -n 1 months.csv | tr -d '\r')" = "$header" ] || fail "header: $(head -n 1 months.csv)"
# period|walks|fixes|hours of the bands from v >= 6 to v < 0.5, in quarter hours
expected=(
  "2024-04|1|4|0 0 1 1 0 1 0"
  "2024-05|2|7|2 1 0 0 1 0 1"
  "2024-12|1|4|0 0 2 0 0 0 1"
  "2025-01|1|2|0 0 0 1 0 0 0"
)
check_rows() {
  local csv=$1
  shift
  [ "$(($(wc -l < "$csv") - 1))" = "$#" ] || fail "$csv: not $# periods: $(cat "$csv")"
  local row=2
  for case in "$@"; do
    IFS='|' read -r period count fixes quarters <<< "$case"
    tr -d '\r' < "$csv" | sed -n "${row}p" | awk -F, -v period="$period" -v count="$count" \
      -v fixes="$fixes" -v quarters="$quarters" '{
        split(quarters, q, " ")
        if ($1 != period || $2 != count || $3 != fixes) exit 1
        hours = 0
        for (b = 1; b <= 7; b++) {
          d = $(6 + b) - q[b] / 4; if (d < 0) d = -d
          if (d > 1e-6) exit 1
          hours += q[b] / 4
        }
        d = $4 - hours; if (d < 0) d = -d
        if (d > 1e-6) exit 1
      }' || fail "$csv row $row is not $case: $(sed -n "${row}p" "$csv")"
    row=$((row + 1))
  done
}
check_rows months.csv "${expected[@]}"
check_rows years.csv "2024|4|15|2 1 3 1 1 1 2" "2025|1|2|0 0 0 1 0 0 0"
"$tool" --by week --stats "${walks[@]}" > weeks.csv
check_rows weeks.csv "2024-W18|3|11|2 1 1 1 1 1 1" "2025-W01|2|6|0 0 2 1 0 0 1"
"$tool" --by day --stats "${walks[@]}" > days.csv
check_rows days.csv "2024-04-30|1|4|0 0 1 1 0 1 0" "2024-05-01|2|7|2 1 0 0 1 0 1" \
  "2024-12-31|1|4|0 0 2 0 0 0 1" "2025-01-01|1|2|0 0 0 1 0 0 0"
echo "months, years, ISO weeks and days as worked out by hand"

echo "== each period is exactly the sum of its walks' own rows, added in the order they start"
"$tool" --stats may01b.plt may01a.plt > rows.csv
# may01a starts first: its row, then may01b's, added as doubles.
tr -d '\r' < rows.csv | awk -F, 'NR == 3 { for (i = 4; i <= 13; i++) a[i] = $i }
  NR == 2 { for (i = 4; i <= 13; i++) b[i] = $i }
  END { for (i = 4; i <= 13; i++) printf "%.17g\n", a[i] + b[i] }' > summed.txt
tr -d '\r' < months.csv | awk -F, 'NR == 3 { printf "%.17g\n%.17g\n", $4, $5
  for (i = 7; i <= 13; i++) printf "%.17g\n", $i }' > period.txt
sed -n '1,2p;4,10p' summed.txt | cmp -s - period.txt ||
  fail "May's hours, km and band hours are not its walks' sums: $(paste summed.txt period.txt)"

echo "== the order of the command line changes nothing"
"$tool" --by week --stats jan01.plt may01b.plt dec31.plt apr30.plt may01a.plt > shuffled.csv
cmp -s weeks.csv shuffled.csv || fail "another order gave other weeks"

echo "== a walk near midnight changes its month with the time zone"
walk late.plt 45382.98 3.5  # 2024-03-31 23:31 UTC, 01:31 on 1 April two hours east
[ "$(TZ=UTC0 "$tool" --by month --stats late.plt | sed -n 2p | cut -d, -f1)" = 2024-03 ] ||
  fail "in UTC the walk is not March's"
[ "$(TZ=XST-2 "$tool" --by month --stats late.plt | sed -n 2p | cut -d, -f1)" = 2024-04 ] ||
  fail "two hours east the walk is not April's"
[ "$(TZ=XST+5 "$tool" --by day --stats late.plt | sed -n 2p | cut -d, -f1)" = 2024-03-31 ] ||
  fail "five hours west the walk is not of 31 March"

echo "== walks without fixes or start are named and left out, the others still count"
walk empty.plt 45400 && head -n 6 empty.plt > empty.tmp && mv empty.tmp empty.plt
walk dateless.plt 1e12 3.5
status=0
"$tool" --by month --stats apr30.plt empty.plt dateless.plt missing.plt > some.csv 2> errors.txt ||
  status=$?
[ "$status" = 1 ] || fail "left-out walks gave status $status"
grep -qx "trackchart-export: empty.plt: holds no fixes" errors.txt || fail "$(cat errors.txt)"
grep -q "dateless.plt: no start time" errors.txt || fail "$(cat errors.txt)"
grep -q "missing.plt: cannot open" errors.txt || fail "$(cat errors.txt)"
[ "$(sed -n 2p some.csv | cut -d, -f1-3)" = "2024-04,1,4" ] || fail "the readable walk: $(cat some.csv)"
# The statistics keep such a walk's row, with no start, and say why it has none: year 0 and a
# count of days past year 9999 alike.
walk year-zero.plt -693700 3.5
for file in dateless.plt year-zero.plt; do
  status=0
  "$tool" --stats "$file" > startless.csv 2> errors.txt || status=$?
  [ "$status" = 0 ] && [ "$(sed -n 2p startless.csv | cut -d, -f1-3)" = "$file,2," ] &&
    grep -qx "trackchart-export: $file: no start time (its first fix has no date from year 1 to 9999): start_utc is empty" errors.txt ||
    fail "--stats of $file: status $status: $(cat startless.csv errors.txt)"
done
rm year-zero.plt  # the walks of later runs are *.plt

echo "== usage errors"
for bad in "--by fortnight apr30.plt" "--by" "--by month -o folder/ apr30.plt" \
  "--by month -o season.gif apr30.plt" "--by month --stats -o x.plt apr30.plt" \
  "--by month -o apr30.plt apr30.plt"; do
  status=0
  # shellcheck disable=SC2086
  "$tool" $bad > /dev/null 2> errors.txt || status=$?
  [ "$status" = 2 ] || fail "\"$bad\" gave status $status: $(cat errors.txt)"
done

echo "== the picture: a bar per period, its bands' heights the CSV's hours"
"$tool" --by week --size 700x500 -o season.svg "${walks[@]}"
"$tool" --by week --size 700x500 -o season.png "${walks[@]}"
[ "$(identify -format '%wx%h' season.png)" = 700x500 ] || fail "the PNG is not 700x500"
# The bands' rectangles: x, y, width, height, fill, one a line, in drawing order.
grep -o '<rect x="[0-9]*" y="[0-9]*" width="[0-9]*" height="[0-9]*" fill="#[0-9a-f]*"/>' season.svg |
  sed -E 's/.*x="([0-9]+)" y="([0-9]+)" width="([0-9]+)" height="([0-9]+)" fill="#([0-9a-f]+)".*/\1 \2 \3 \4 \5/' > rects.txt
colours="2171b5 6baed6 238b45 74c476 fdae6b e6550d a0a0a0"  # v >= 6 to v < 0.5
# Each bar: the bands from v < 0.5 at the bottom (the plot's bottom at 500 - 40) up, each on the
# one below; its height the week's hours at the scale of the longest week (460 - 24 pixels, less
# the row kept over it for its kilometres, 18). The
# legend's boxes stand right of the plot, which ends at 700 - 96.
tr -d '\r' < weeks.csv | awk -F, 'NR > 1 { print $4 }' > hours.txt
max=$(sort -g hours.txt | tail -n 1)
awk -v colours="$colours" -v max="$max" -v weeks="$(tr '\n' ' ' < hours.txt)" '
  BEGIN { split(colours, c, " "); for (b = 1; b <= 7; b++) band[c[b]] = b; split(weeks, h, " ") }
  $5 in band && $1 + $3 <= 604 {
    if ($1 != x) { if (x != "") check(); x = $1; top = 460; total = 0; bar++; last = 8 }
    if (band[$5] >= last) { print "bands out of order in bar " bar; bad = 1 }
    last = band[$5]
    if ($2 + $4 != top) { print "a band not on the one below in bar " bar; bad = 1 }
    top = $2; total += $4
  }
  function check() {
    want = int(h[bar] / max * 418 + 0.5)
    if (total != want) { print "bar " bar ": " total " pixels for " h[bar] " hours, not " want; bad = 1 }
  }
  END { check(); if (bar != 2) { print bar " bars"; bad = 1 } exit bad }
' rects.txt || fail "the bars do not show the CSV's hours"
# The PNG draws the same rectangles: the middle of each shows its band's colour.
checked=0
while read -r x y w h fill; do
  [[ " $colours " == *" $fill "* ]] && [ "$h" -gt 0 ] || continue
  got=$(convert season.png -format "%[hex:p{$((x + w / 2)),$((y + h / 2))}]" info: | tr 'A-F' 'a-f' | cut -c1-6)
  [ "$got" = "$fill" ] || fail "the PNG shows $got where the SVG has $fill at $x,$y"
  checked=$((checked + 1))
done < rects.txt
echo "two weeks' bars as the CSV's hours; $checked band rectangles the same in the PNG"
grep -q '>v</tspan><tspan x="[0-9]*"> </tspan><tspan x="[0-9]*">i</tspan><tspan x="[0-9]*">n</tspan><tspan x="[0-9]*"> </tspan><tspan x="[0-9]*">k</tspan><tspan x="[0-9]*">m</tspan><tspan x="[0-9]*">/</tspan><tspan x="[0-9]*">h<' season.svg ||
  fail "the legend does not say km/h"
grep -q '>v</tspan><tspan x="[0-9]*">&gt;</tspan><tspan x="[0-9]*">=</tspan><tspan x="[0-9]*">6</tspan>' season.svg ||
  fail "no legend with the panel's labels"
grep -q '>2024-W18<\|>2<\/tspan><tspan x="[0-9]*">0</tspan><tspan x="[0-9]*">2</tspan><tspan x="[0-9]*">4</tspan><tspan x="[0-9]*">-</tspan><tspan x="[0-9]*">W</tspan><tspan x="[0-9]*">1</tspan><tspan x="[0-9]*">8<' season.svg ||
  fail "no label under the first week"

echo "== a year of days stays readable: thin bars, labels apart"
for i in $(seq 0 365); do walk "y$i.plt" "$((45292 + i)).4" 3.5; done
"$tool" --by day -o year.svg y*.plt
# Each label's first cell: the labels, ten characters of 7 pixels, stand a cell apart at least.
grep '<text y="564"' year.svg | sed -E 's/^<text[^>]*><tspan x="([0-9]+)".*/\1/' > starts.txt
labels=$(wc -l < starts.txt)
# Spaced by the calendar: at 1.8 pixels a day, the first days of the quarters.
[ "$labels" -ge 4 ] && [ "$labels" -le 60 ] || fail "$labels period labels for 366 days"
sort -n starts.txt | awk 'NR > 1 && $1 - previous < 77 { bad = 1 } { previous = $1 } END { exit bad }' ||
  fail "period labels overlap"
echo "366 days: $labels labels, none overlapping"
echo "== a calendar: a slot for every week from the first walk's to the last's, kilometres on the bars"
mkdir calendar
walk calendar/w1.plt 45658.4 4 4 4 4            # 2025-01-01, week 1: 4 km
walk calendar/w2.plt 45665.4 5 5                # 2025-01-08, week 2: 2.5 km
walk calendar/w5.plt 45686.4 3 3 3 3 3 3 3 3    # 2025-01-29, week 5: 6 km
"$tool" --by week --size 700x500 -o calendar.svg calendar/*.plt
"$tool" --by week --stats calendar/*.plt > calendar.csv
[ "$(tr -d '\r' < calendar.csv | cut -d, -f1 | tail -n +2 | tr '\n' ' ')" = "2025-W01 2025-W02 2025-W05 " ] ||
  fail "the CSV has a row per week with walks: $(cat calendar.csv)"
# The plot from x = 48 to 604 holds 5 slots of 111.2 pixels; the bars stand in slots 1, 2 and 5.
grep -o '<rect x="[0-9]*" y="[0-9]*" width="[0-9]*" height="[0-9]*" fill="#a0a0a0"/>\|<rect x="[0-9]*" y="[0-9]*" width="[0-9]*" height="[0-9]*" fill="#[0-9a-f]*"/>' calendar.svg |
  sed -E 's/.*x="([0-9]+)" y.*width="([0-9]+)".*fill="#([0-9a-f]+)".*/\1 \2 \3/' |
  awk -v colours="$colours" 'BEGIN { split(colours, c, " "); for (b = 1; b <= 7; b++) band[c[b]] = 1 }
    $3 in band && $1 + $2 <= 604 { print int(($1 - 48) / 111.2) + 1 }' | sort -un | tr '\n' ' ' > slots.txt
[ "$(cat slots.txt)" = "1 2 5 " ] || fail "the bars stand in slots $(cat slots.txt), not 1 2 5"
for km in 4.0 2.5 6.0; do
  pattern=">${km:0:1}</tspan><tspan x=\"[0-9]*\">.</tspan><tspan x=\"[0-9]*\">${km:2:1}<"
  grep -q "$pattern" calendar.svg || fail "no $km km on its bar"
done
echo "weeks 1, 2 and 5 on 5 slots, the empty ones empty; 4.0, 2.5 and 6.0 km on the bars"

echo "== a year by week: every bar carries its kilometres, no text runs into another"
# A walk in each of 50 weeks of 2025, of 2 to 26 km, eleven of them of 10 km or more.
mkdir year
for week in $(seq 1 50); do
  quarters=$((2 + (week * 7) % 25))
  speeds=$(printf '4 %.0s' $(seq "$quarters"))
  walk "year/w$week.plt" $((45658 + 7 * (week - 1))).4 $speeds
done
"$tool" --by week --stats year/*.plt > year.csv
# texts SVG: a line per drawn text: its left, top, right and bottom, then its characters; a
# single-byte character is 7 pixels wide, any other 14, and a text 16 high.
texts() {
  sed -n 's/^<text y="\([0-9-]*\)"[^>]*>\(.*\)<\/text>$/\1 \2/p' "$1" |
    sed 's/<tspan x="\([0-9-]*\)">\([^<]*\)<\/tspan>/ \1 \2/g' |
    awk '{
      y = $1; left = ""; right = ""; word = ""
      for (i = 2; i < NF; i += 2) {
        x = $i; c = $(i + 1); w = length(c) == 1 ? 7 : 14
        if (left == "") left = x
        right = x + w; word = word c
      }
      print left, y, right, y + 16, word
    }'
}
for size in 800x600 365x416; do
  "$tool" --by week --size "$size" -o "year-$size.svg" year/*.plt
  texts "year-$size.svg" > "texts-$size.txt"
  # No two texts overlap.
  awk '{ l[NR] = $1; t[NR] = $2; r[NR] = $3; b[NR] = $4; s[NR] = $5 }
    END {
      for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
        if (l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i]) { print s[i] " and " s[j]; bad = 1 }
      exit bad
    }' "texts-$size.txt" > overlaps.txt || fail "$size: texts run into each other: $(head -n 5 overlaps.txt)"
  # The kilometres (right of the hour labels), read across and down: those across as they are, a
  # character each of those upright joined from top to bottom, each with its centre.
  awk '$1 >= 46 && $5 ~ /^[0-9.]+$/ { print $1, $2, $3, $5 }' "texts-$size.txt" |
    sort -k1,1n -k2,2n | awk '
      $1 == x && $2 == y + 16 && length($4) == 1 && !across { word = word $4; y = $2; next }
      { if (word != "") print centre, word; x = $1; y = $2; word = $4; across = length($4) > 1
        centre = ($1 + $3) / 2 }
      END { if (word != "") print centre, word }' > "shown-$size.txt"
  # Each stands over its week's slot (the plot from 48 to the width less 96, 50 slots), and is
  # that week's kilometres, to a tenth or whole.
  tr -d '\r' < year.csv | awk -F, 'NR > 1 { print $5 }' > kms.txt
  awk -v width="${size%x*}" 'NR == FNR { km[NR] = $1; next }
    {
      week = int(($1 - 48) / ((width - 96 - 48) / 50)) + 1
      whole = sprintf("%.0f", km[week]); tenth = sprintf("%.1f", km[week])
      if ($2 != whole && $2 != tenth) { print "week " week ": " $2; bad = 1 }
      if (week in seen) { print "week " week " twice"; bad = 1 }
      seen[week] = 1
    } END { exit bad }' kms.txt "shown-$size.txt" > wrong.txt ||
    fail "$size: kilometres that are not their weeks': $(head -n 3 wrong.txt)"
  # None stands on the hours axis (x = 48), where it would be read with the hour labels.
  awk '$1 >= 46 && $1 <= 48 && $5 ~ /^[0-9.]+$/ { print; bad = 1 } END { exit bad }' \
    "texts-$size.txt" > onaxis.txt || fail "$size: kilometres on the hours axis: $(cat onaxis.txt)"
  shown=$(wc -l < "shown-$size.txt")
  echo "$size: $shown of 50 weeks' kilometres shown"
  if [ "$size" = 800x600 ]; then
    [ "$shown" = 50 ] || fail "800x600: $shown weeks' kilometres shown, not 50"
  else
    # 4.4 pixels a week: those that would run into the one before are left out, and so is the
    # first, which would cross the hours axis.
    [ "$shown" -ge 24 ] || fail "$size: only $shown weeks' kilometres shown"
  fi
done
echo "50 weeks: every bar's kilometres at 800x600, about every other one at 365x416, no two texts overlapping"
echo "== a TZ that names no zone is said once; one the system reads is silent"
# value|said: each with all the walks, by day; a 5,000-character value among them.
long=$(head -c 5000 /dev/zero | tr '\0' 'A')
for kind in "UTC0|" "XST-2|" "Europe/Berlin|" ":Europe/Berlin|" "EST5EDT|" \
  "CET-1CEST,M3.5.0,M10.5.0/3|" "<+0330>-3:30|" "/usr/share/zoneinfo/Asia/Tokyo|" \
  "Nowhere/Land|said" ":::|said" "EST5EDT,M99.9.9|said" "/etc/passwd|said" \
  "../../../../etc/passwd|said" "$long|said"; do
  zone=${kind%|*}
  case $zone in *Berlin*|*Tokyo*) [ -e /usr/share/zoneinfo/Europe/Berlin ] || continue ;; esac
  status=0
  TZ=$zone "$tool" --by day --stats "${walks[@]}" > zone.csv 2> errors.txt || status=$?
  [ "$status" = 0 ] || fail "TZ=${zone:0:40}: status $status"
  said=$(grep -c "names no time zone the system knows" errors.txt || true)
  if [ -n "${kind#*|}" ]; then
    [ "$said" = 1 ] || fail "TZ=${zone:0:40} was said $said times: $(cat errors.txt)"
  else
    [ ! -s errors.txt ] || fail "TZ=${zone:0:40} was not silent: $(cat errors.txt)"
  fi
  [ "$(wc -l < zone.csv)" -ge 3 ] || fail "TZ=${zone:0:40}: no periods"
done
echo "14 zones: the 6 that name none said once each, the others silent"

echo "== a walk of a huge span: the picture ends, its hour lines apart, what is no number named"
# last day|status: the walk's first fix on day 40000, its last as given; 1e999 reads as
# infinite. Not a number: a walk to +infinity and one to -infinity in the same month.
mkdir span
for kind in "1e18|0" "1e30|0" "1e999|1" "nan|1"; do
  last=${kind%|*}
  rm -f span/*.plt
  for end in $([ "$last" = nan ] && echo "1e999 -1e999" || echo "$last"); do
    printf 'h\r\nh\r\nh\r\nh\r\nh\r\nh\r\n40,116,0,0,40000\r\n40.01,116,0,0,%s\r\n' "$end" \
      > "span/walk$end.plt"
  done
  for picture in svg png; do
    status=0
    timeout 20 "$tool" --by month --size 700x500 -o "span/season.$picture" span/*.plt 2> errors.txt ||
      status=$?
    [ "$status" = "${kind#*|}" ] || fail "a span to day ${kind%|*} ($picture): status $status: $(cat errors.txt)"
  done
  size=$(stat -c %s span/season.svg)
  [ "$size" -lt 100000 ] || fail "a span to day ${kind%|*}: an SVG of $size bytes"
  # Hour lines at most one per 20 pixels of the 418 the bars may take, with the baseline.
  lines=$(grep -c '<line x1="48" y1="[0-9]*" x2="604"' span/season.svg || true)
  [ "$lines" -ge 2 ] && [ "$lines" -le 24 ] || fail "a span to day ${kind%|*}: $lines hour lines"
  echo "a span to day ${kind%|*}: status $status, $size bytes, $lines lines; $(head -c 120 errors.txt)"
done

echo "all season checks passed"
