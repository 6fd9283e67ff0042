#!/usr/bin/env bash
# trackchart-export and the walks of a file: a chart and a CSV row per walk, --walk, --walk-gap,
# each walk counted in the period where it starts, and files whose time tells no walk.
# usage: walks.sh TRACKCHART_EXPORT
source "$(dirname "$0")/x_session.sh"  # the work folder and fail; no display is started
tool=$(realpath "$1")
cd "$work"
header=$(printf 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n')

# Three days of two hours each, at 3, 4 and 5 km/h, from 09:00 UTC, a fix a minute; with a lone
# fix a day before them when asked.
hike() {
  awk -v header="$header" -v lone="${1:-}" 'BEGIN {
    print header
    degreesPerKm = 180 / (6371.004 * 3.1415926)
    if (lone != "") printf "39.9,116.3,0,0,%.10f\r\n", 40000.375 - 1
    for (day = 0; day < 3; day++)
      for (minute = 0; minute <= 120; minute++)
        printf "%.10f,116.3,0,0,%.10f\r\n", 40 + minute / 60 * (3 + day) * degreesPerKm,
          40000.375 + day + minute / 1440
  }'
}
hike > hike.plt
hike lone > lone.plt

echo "== a chart per walk, named after it"
"$tool" -o hike.png hike.plt
for k in 1 2 3; do [ -s "hike-$k.png" ] || fail "no hike-$k.png: $(ls)"; done
[ ! -e hike.png ] || fail "hike.png written for a file of three walks"
"$tool" --svg -o charts/ hike.plt
[ "$(cd charts && ls | tr '\n' ' ')" = "hike-1.svg hike-2.svg hike-3.svg " ] || fail "charts: $(ls charts)"
"$tool" --walk 2 -o day2.png hike.plt
[ -s day2.png ] && [ ! -e day2-2.png ] || fail "--walk 2: $(ls)"
cmp -s day2.png hike-2.png || fail "--walk 2 is not the second walk's chart"
cmp -s hike-1.png hike-2.png && fail "the walks' charts are the same"
status=0
"$tool" --walk 4 -o day4.png hike.plt 2> errors.txt || status=$?
[ "$status" = 1 ] && grep -q "hike.plt: holds 3 walks: no walk 4" errors.txt ||
  fail "--walk 4: status $status: $(cat errors.txt)"
"$tool" --walk-gap 0 -o whole.png hike.plt
[ -s whole.png ] && [ ! -e whole-1.png ] || fail "--walk-gap 0: $(ls)"

echo "== a CSV row per walk"
"$tool" --stats -o hike.csv hike.plt
tr -d '\r' < hike.csv | awk -F, 'NR > 1 {
    if ($25 != NR - 1 || $26 != 3) { print "walk " $25 " of " $26 " in row " NR; exit 1 }
    if ($4 < 1.9999 || $4 > 2.0001) { print "hours " $4 " in row " NR; exit 1 }
    km = 2 * (3 + NR - 2)
    if ($5 < km - 0.001 || $5 > km + 0.001) { print "km " $5 " in row " NR; exit 1 }
    if ($23 < 1.9999) { print "moving hours " $23 " in row " NR; exit 1 }
  } END { if (NR != 4) { print NR - 1 " rows"; exit 1 } }' || fail "hike.csv: $(cat hike.csv)"
"$tool" --stats --walk-gap 0 hike.plt | tr -d '\r' | awk -F, 'NR == 2 && $4 > 49 && $26 == 1 {ok = 1}
  END { exit !ok }' || fail "--walk-gap 0 is not one walk of 50 hours"
"$tool" --stats --walk 3 hike.plt | tr -d '\r' | awk -F, 'NR == 2 && $3 == "2009-07-08T09:00:00Z" &&
  $25 == 3 {ok = 1} END { exit !ok && NR == 2 }' || fail "--walk 3: the third day's row"

echo "== each walk counted on its day"
TZ=UTC0 "$tool" --by day --stats hike.plt | tr -d '\r' | cut -d, -f1,2 > days.csv
[ "$(tr '\n' ' ' < days.csv)" = "period,walks 2009-07-06,1 2009-07-07,1 2009-07-08,1 " ] ||
  fail "--by day: $(cat days.csv)"

echo "== a lone fix is left out, and said"
"$tool" --stats lone.plt > lone.csv 2> errors.txt
grep -q "lone.plt: 1 lone fix left out" errors.txt || fail "lone fix: $(cat errors.txt)"
[ "$(tr -d '\r' < lone.csv | awk -F, 'NR > 1 {print $2}' | tr '\n' ' ')" = "121 121 121 " ] ||
  fail "lone.csv: $(cat lone.csv)"

echo "== times that tell no walk"
{
  printf '<?xml version="1.0"?>\n<gpx version="1.1"><trk><trkseg>\n'
  for i in 1 2 3; do
    printf '<trkpt lat="40.00%d" lon="116"><time>2024-05-01T09:00:00Z</time></trkpt>\n' "$i"
  done
  printf '</trkseg></trk></gpx>\n'
} > still.gpx
{ echo "$header"; printf '\r\n \r\n\t\r\n'; } > blank.plt
status=0
"$tool" --stats still.gpx blank.plt > /dev/null 2> errors.txt || status=$?
[ "$status" = 1 ] || fail "status $status for files without a walk"
grep -q "still.gpx: every point of its track has the same time" errors.txt ||
  fail "one time: $(cat errors.txt)"
grep -q "blank.plt: holds no fixes" errors.txt || fail "blank lines: $(cat errors.txt)"

echo "== bad options"
for bad in "--walk-gap -1" "--walk-gap x" "--walk 0" "--walk x"; do
  status=0
  # shellcheck disable=SC2086
  "$tool" $bad hike.plt > /dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "$bad: status $status"
done
echo "all walk checks passed"
