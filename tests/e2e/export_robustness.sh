#!/usr/bin/env bash
# trackchart-export and trackchart-trace against everything but a well-behaved track and a
# well-behaved machine: each track of a batch as if it were alone, files that are no regular
# files, a device without an end, closed standard error, a memory limit, a full disk, tracks cut
# at the point limit, no GBK decoder, no Chinese font. Nothing hangs, every failure is named.
# usage: export_robustness.sh TRACKCHART_EXPORT TRACKCHART_TRACE SAMPLE_TRACK [OPTIMISED_EXPORT]
source "$(dirname "$0")/x_session.sh"
tool=$(realpath "$1")
trace_tool=$(realpath "$2")
sample=$(realpath "$3")
optimised=${4:+$(realpath "$4")}
cd "$work"
header=$(printf 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255,Test,0,0,2,8421376\r\n0\r\n')

# A track whose fixes after the first hold only a latitude and a longitude: its altitudes and
# dates are whatever the table held before, zero when it starts empty.
{
  echo "$header"
  printf '40.000000,116.300000,0,100,40000.5\r\n'
  for i in $(seq 40); do printf '%.6f,116.3\r\n' "$(echo "40 + $i * 0.0005" | bc -l)"; done
} > short.plt
awk -v header="$header" 'BEGIN {
  print header
  for (i = 0; i < 100200; i++) printf "%.6f,116.300000,0,100,%.10f\r\n", 39 + i * 0.0001, 39000 + i / 2880
}' > long.plt
cp "$sample" full.plt

# row CSV: the second line of the CSV without its file name.
row() {
  sed -n 2p "$1" | cut -d, -f2-
}

echo "== each track of a batch as if it were alone"
# Predecessors: none, a track of full lines, one of short lines, one over 100000 fixes.
for subject in short full; do
  "$tool" --stats "$subject.plt" > "alone-$subject.csv"
  "$tool" -o "alone-$subject.png" "$subject.plt"
  "$tool" -o "alone-$subject.svg" "$subject.plt"
  for before in "" full short long; do
    [ "$before" != "$subject" ] || continue
    mkdir -p "after-$before" && cp "$subject.plt" "after-$before/$subject.plt"
    predecessor=${before:+$before.plt}
    # shellcheck disable=SC2086
    "$tool" --stats $predecessor "after-$before/$subject.plt" 2> /dev/null |
      tail -n 1 | cut -d, -f2- > batch.row
    [ "$(cat batch.row)" = "$(row "alone-$subject.csv")" ] ||
      fail "$subject after ${before:-nothing}: CSV row $(cat batch.row), alone $(row "alone-$subject.csv")"
    # shellcheck disable=SC2086
    "$tool" -o "png-$before/" $predecessor "after-$before/$subject.plt" 2> /dev/null
    cmp -s "png-$before/$subject.png" "alone-$subject.png" ||
      fail "$subject after ${before:-nothing}: the PNG differs from the one alone"
    # shellcheck disable=SC2086
    "$tool" --svg -o "svg-$before/" $predecessor "after-$before/$subject.plt" 2> /dev/null
    cmp -s "svg-$before/$subject.svg" "alone-$subject.svg" ||
      fail "$subject after ${before:-nothing}: the SVG differs from the one alone"
  done
  echo "$subject: CSV, PNG and SVG the same after every predecessor"
done

echo "== tracks cut at the point limit are named once, the status unchanged"
status=0
"$tool" --stats long.plt full.plt > cut.csv 2> errors.txt || status=$?
[ "$status" = 0 ] || fail "a cut track changed the status to $status"
[ "$(cat errors.txt)" = "trackchart-export: long.plt: more than 100000 fixes; the first 100000 are used" ] ||
  fail "the cut track was not named once: $(cat errors.txt)"
[ "$(sed -n 2p cut.csv | cut -d, -f2)" = 100000 ] || fail "the cut track's row: $(sed -n 2p cut.csv)"
[ "$(sed -n 2p cut.csv | awk -F, '{print $21}' | tr -d '\r')" = 100200 ] ||
  fail "the cut track's fixes in the file: $(sed -n 2p cut.csv)"

echo "== GPX is read directly; other XML is named with the command that converts it"
printf '\xEF\xBB\xBF<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="test">\n<trk><trkseg>\n<trkpt lat="40.0" lon="116.3"><time>2010-12-22T09:00:00Z</time></trkpt>\n<trkpt lat="40.01" lon="116.3"><time>2010-12-22T10:00:00Z</time></trkpt>\n</trkseg></trk>\n</gpx>\n' > walk.gpx
status=0
"$tool" --stats full.plt walk.gpx short.plt > gpx.csv 2> errors.txt || status=$?
[ "$status" = 0 ] || fail "a GPX file among tracks ended with status $status: $(cat errors.txt)"
[ "$(cut -d, -f1 gpx.csv | tr '\n' ' ')" = "file full.plt walk.gpx short.plt " ] ||
  fail "the CSV of a batch with a GPX file: $(cut -d, -f1 gpx.csv)"
# An hour, as day counts near 40534 hold it: within 1e-9.
grep '^walk.gpx,' gpx.csv | awk -F, '$2 == 2 && $3 == "2010-12-22T09:00:00Z" && $4 > 1 - 1e-9 && $4 < 1 + 1e-9 { ok = 1 } END { exit !ok }' ||
  fail "the GPX file's row: $(grep '^walk.gpx,' gpx.csv)"
"$tool" -o gpx-charts/ full.plt walk.gpx 2> errors.txt && [ -s gpx-charts/walk.png ] ||
  fail "no chart of the GPX file: $(cat errors.txt)"
mkdir gpx-trace && cp walk.gpx gpx-trace/plt.plt
(cd gpx-trace && "$trace_tool" > trace.txt 2> errors.txt) || fail "the trace tool on a GPX file: $(cat gpx-trace/errors.txt)"
[ "$(cat gpx-trace/trace.txt)" = "$(printf '\n point 1  40.00000000   116.30000000   0.00000000   40534.37500000 \n point 2  40.01000000   116.30000000   0.00000000   40534.41666667 ')" ] ||
  fail "the trace of a GPX file: $(cat gpx-trace/trace.txt)"
printf '<?xml version="1.0"?>\n<kml xmlns="http://www.opengis.net/kml/2.2"><Document/></kml>\n' > walk.kml
said="trackchart-export: walk.kml: a KML file without a track (gx:Track)"
status=0
"$tool" --stats full.plt walk.kml > kml.csv 2> errors.txt || status=$?
[ "$status" = 1 ] && [ "$(cat errors.txt)" = "$said" ] || fail "a KML file: status $status, $(cat errors.txt)"
if command -v gpsbabel > /dev/null; then
  # The walk as NMEA (as a logger writes it): named with the command that converts it, which
  # gives the walk back. As KML (with its times, as Google's gx:Track holds them) and as FIT (as
  # gpsbabel writes it from the GPX, named as anything) it is read as it is.
  mkdir formats
  cp walk.gpx formats/walk.gpx
  (
    cd formats
    cat > walk.kml << 'KML'
<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Document><Placemark><name>walk</name><gx:Track>
<when>2010-12-22T09:00:00Z</when><when>2010-12-22T10:00:00Z</when>
<gx:coord>116.3 40.0 0</gx:coord><gx:coord>116.3 40.01 0</gx:coord>
</gx:Track></Placemark></Document></kml>
KML
    gpsbabel -t -i gpx -f walk.gpx -o garmin_fit -F walk.dat
    # sentence BODY: $BODY*CHECKSUM, the checksum the exclusive or of the body's bytes.
    sentence() {
      local body=$1 sum=0 i
      for ((i = 0; i < ${#body}; i++)); do sum=$((sum ^ $(printf '%d' "'${body:i:1}"))); done
      printf '$%s*%02X\r\n' "$body" "$sum"
    }
    {
      sentence "GPRMC,090000.000,A,4000.0000,N,11618.0000,E,0.00,0.00,221210,,,A"
      sentence "GPGGA,090000.000,4000.0000,N,11618.0000,E,1,08,1.0,50.0,M,0.0,M,,"
      sentence "GPRMC,100000.000,A,4000.6000,N,11618.0000,E,0.00,0.00,221210,,,A"
      sentence "GPGGA,100000.000,4000.6000,N,11618.0000,E,1,08,1.0,50.0,M,0.0,M,,"
    } > walk.nmea
    "$tool" --stats walk.kml > kml.csv 2> errors.txt || fail "KML: $(cat errors.txt)"
    "$tool" --stats walk.dat > fit.csv 2> errors.txt || fail "FIT: $(cat errors.txt)"
    "$tool" --stats walk.gpx > gpx.csv 2> errors.txt || fail "GPX: $(cat errors.txt)"
    # The same fixes, start and hours; the km within what semicircles round a degree to (9 mm).
    [ "$(sed -n 2p fit.csv | cut -d, -f2-4)" = "$(sed -n 2p gpx.csv | cut -d, -f2-4)" ] &&
      awk -F, -v gpx="$(sed -n 2p gpx.csv | cut -d, -f5)" 'NR == 2 { d = $5 - gpx
        exit !(d < 1e-5 && d > -1e-5) }' fit.csv ||
      fail "FIT: $(cat fit.csv) against the GPX's $(cat gpx.csv)"
    [ "$(sed -n 2p kml.csv | cut -d, -f2-24)" = "$(sed -n 2p gpx.csv | cut -d, -f2-24)" ] ||
      fail "KML: $(cat kml.csv) against the GPX's $(cat gpx.csv)"
    for kind in "walk.nmea:NMEA sentences, not read here: convert them with"; do
      name=${kind%%:*}
      status=0
      "$tool" --stats "$name" > /dev/null 2> errors.txt || status=$?
      command=$(sed -n "s/^trackchart-export: $name: ${kind#*:} //p" errors.txt)
      [ "$status" = 1 ] && [ -n "$command" ] || fail "$name: status $status, $(cat errors.txt)"
      rm -f "${name%.*}.gpx"
      eval "$command" || fail "$name: the command it was named with failed: $command"
      "$tool" --stats "${name%.*}.gpx" > converted.csv 2> errors.txt ||
        fail "$name converted: $(cat errors.txt)"
      [ "$(sed -n 2p converted.csv | cut -d, -f2,3)" = "2,2010-12-22T09:00:00Z" ] ||
        fail "$name converted: $(cat converted.csv)"
    done
  )
  echo "NMEA named with the gpsbabel command that converts it, tried; KML and FIT read as the GPX"
fi
printf '<gpx>\n<trk><trkseg>\n<trkpt lat="1" lon="2"><time>2010-12-22</time></trkpt>\n</trkseg></trk></gpx>\n' > date-only.gpx
printf '<gpx>\n<trk><trkseg>\n<trkpt lat="1" lon="2"><time>2010-12-22T09:00:00Z</time>\n</trkseg></trk></gpx>\n' > broken.gpx
status=0
"$tool" --stats date-only.gpx broken.gpx > broken.csv 2> errors.txt || status=$?
[ "$status" = 1 ] &&
  grep -qx 'trackchart-export: date-only.gpx: the time "2010-12-22" cannot be read at line 3' errors.txt &&
  grep -qx 'trackchart-export: broken.gpx: XML that cannot be read (.*) at line 4, column [0-9]*' errors.txt ||
  fail "GPX that cannot be read: status $status, $(cat errors.txt)"
if command -v gpsbabel > /dev/null; then
  # The same walk through gpsbabel's track file: gpsbabel writes times to 7 decimals of a day.
  gpsbabel -t -i gpx -f walk.gpx -o ozi -F walk.plt
  [ "$("$tool" --stats walk.plt | sed -n 2p | cut -d, -f2,3,4 | cut -c1-29)" = "2,2010-12-22T09:00:00Z,1.0000" ] ||
    fail "the converted GPX file: $("$tool" --stats walk.plt)"
fi
# Cut after its first point, as a logger that stopped leaves it: charted, and said once.
head -n 4 walk.gpx > stopped.gpx
status=0
"$tool" --stats stopped.gpx > stopped.csv 2> errors.txt || status=$?
[ "$status" = 0 ] && [ "$(cat errors.txt)" = "trackchart-export: stopped.gpx: ends early after 1 point" ] &&
  grep -q '^stopped.gpx,1,2010-12-22T09:00:00Z,' stopped.csv ||
  fail "a GPX that ends early: status $status, $(cat errors.txt), $(cat stopped.csv)"
echo "GPX: read, charted and traced; KML without a track named; bad times and XML named with their place; one cut short charted and said"

echo "== what has no time or no place is left out of a GPX, and said"
{
  printf '<gpx>\n<trk><name>Saved track</name><trkseg><trkpt lat="40.5" lon="116.3"/><trkpt lat="40.6" lon="116.3"/></trkseg></trk>\n'
  printf '<trk><name>Active Log</name><trkseg>\n'
  printf '<trkpt lat="40.0" lon="116.3"><time>2010-12-22T09:00:00Z</time></trkpt>\n'
  printf '<trkpt lat="100" lon="116.3"><time>2010-12-22T09:30:00Z</time></trkpt>\n'
  printf '<trkpt lat="40.01" lon="116.3"><time>2010-12-22T10:00:00Z</time></trkpt>\n'
  printf '</trkseg></trk></gpx>\n'
} > garmin.gpx
status=0
"$tool" --stats garmin.gpx > garmin.csv 2> errors.txt || status=$?
[ "$status" = 0 ] && [ "$(cat errors.txt)" = "trackchart-export: garmin.gpx: left out: track 'Saved track' (2 points without times)
trackchart-export: garmin.gpx: left out: 1 point off the earth (a latitude beyond 90 or a longitude beyond 180 degrees, or none)" ] ||
  fail "a GPX with points left out: status $status, $(cat errors.txt)"
# The point after the pause marker starts anew: the hour between is standing, no distance.
sed -n 2p garmin.csv | awk -F, '$2 == 2 && $5 == 0 && $13 > 0.999999 && $13 == $4 { ok = 1 } END { exit !ok }' ||
  fail "the walk around the pause marker: $(sed -n 2p garmin.csv)"
echo "a saved track without times and a pause marker left out, and said"

echo "== a file without a fix is named, and has no row and no chart"
printf '' > empty.plt
head -n 6 full.plt > header.plt
printf 'Walk with Anna\nSunday\nbring water\n' > notes.txt
status=0
"$tool" --stats empty.plt header.plt notes.txt short.plt > nofix.csv 2> errors.txt || status=$?
[ "$status" = 1 ] && [ "$(cut -d, -f1 nofix.csv | tr '\n' ' ')" = "file short.plt " ] ||
  fail "files without a fix: status $status, $(cat nofix.csv)"
for name in empty.plt header.plt notes.txt; do
  grep -qx "trackchart-export: $name: holds no fixes" errors.txt || fail "$name: $(cat errors.txt)"
done
status=0
"$tool" -o nofix-charts/ empty.plt short.plt 2> errors.txt || status=$?
[ "$status" = 1 ] && [ -s nofix-charts/short.png ] && [ ! -e nofix-charts/empty.png ] ||
  fail "the chart of a file without a fix: status $status, $(ls nofix-charts)"
echo "an empty file, a header alone and a note: named, no row, no chart"

echo "== XML entities: none expanded, no file named in one opened"
echo "a secret" > secret.txt
{
  printf '<?xml version="1.0"?>\n<!DOCTYPE gpx [\n<!ENTITY lol "lol">\n'
  printf '<!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">\n'
  for i in 2 3 4 5 6 7 8 9; do
    printf '<!ENTITY lol%d "' "$i"
    for j in 1 2 3 4 5 6 7 8 9 10; do printf '&lol%d;' $((i - 1)); done
    printf '">\n'
  done
  printf ']>\n<gpx><trk><trkseg><trkpt lat="1" lon="2"><time>&lol9;</time></trkpt></trkseg></trk></gpx>\n'
} > laughs.gpx
printf '<?xml version="1.0"?>\n<!DOCTYPE gpx [<!ENTITY secret SYSTEM "file://%s/secret.txt">]>\n<gpx><trk><trkseg><trkpt lat="1" lon="2"><time>&secret;</time></trkpt></trkseg></trk></gpx>\n' "$work" > external.gpx
printf '<?xml version="1.0"?>\n<!DOCTYPE gpx SYSTEM "file://%s/secret.txt">\n<gpx/>\n' "$work" > external-dtd.gpx
for xml in laughs.gpx external.gpx external-dtd.gpx; do
  status=0
  /usr/bin/time -f '%e %M' -o usage.txt strace -f -o opened.txt -e trace=open,openat,stat,newfstatat,statx,access \
    "$tool" --stats "$xml" > entity.csv 2> errors.txt || status=$?
  [ "$status" = 1 ] && grep -q "^trackchart-export: $xml: XML that cannot be read" errors.txt ||
    fail "$xml: status $status, $(cat errors.txt)"
  grep -q "\"$xml\"" opened.txt || fail "$xml: strace saw no open of the file itself"
  ! grep -q secret.txt opened.txt || fail "$xml: the file its entity names was opened: $(grep secret.txt opened.txt)"
  read -r seconds kilobytes < <(tail -n 1 usage.txt)
  awk -v s="$seconds" -v k="$kilobytes" 'BEGIN { exit !(s < 1 && k < 50 * 1024) }' ||
    fail "$xml: $seconds s and $kilobytes kB"
  echo "$xml: named in $seconds s within $kilobytes kB, nothing opened"
done

echo "== the trace tool's standard output on plt.plt: refused before anything is written"
mkdir own-trace && cp full.plt own-trace/plt.plt
status=0
(cd own-trace && timeout 20 "$trace_tool" 5 >> plt.plt 2> errors.txt) || status=$?
[ "$status" = 2 ] && cmp -s own-trace/plt.plt full.plt &&
  grep -q "standard output is plt.plt, the track it reads" own-trace/errors.txt ||
  fail "the trace onto plt.plt: status $status, $(cat own-trace/errors.txt)"

echo "== names as long as the file system takes"
long=$(printf 'n%.0s' $(seq 251))  # with .png, .svg or .csv: 255 bytes
for out in "$long.png" "$long.svg" "$long.csv"; do
  status=0
  if [ "${out##*.}" = csv ]; then
    "$tool" --stats -o "$out" full.plt 2> errors.txt || status=$?
  else
    "$tool" -o "$out" full.plt 2> errors.txt || status=$?
  fi
  [ "$status" = 0 ] && [ -s "$out" ] || fail "a name of 255 bytes (.${out##*.}): status $status: $(cat errors.txt)"
  rm -f "$out"
done
[ -z "$(ls | grep '^nnnn' || true)" ] || fail "a long name left $(ls | grep '^nnnn')"
echo "names of 255 bytes: written"

echo "== files that are no regular files, and a device without an end"
mkfifo fifo.plt
ln -s /dev/zero zero.plt
mkdir folder.plt
truncate -s 2G sparse.plt
status=0
timeout 30 "$tool" --stats fifo.plt zero.plt folder.plt sparse.plt full.plt > odd.csv 2> errors.txt ||
  status=$?
[ "$status" = 1 ] || fail "the batch of odd files ended with status $status: $(cat errors.txt)"
for odd in fifo zero folder; do
  grep -qx "trackchart-export: $odd.plt: not a regular file" errors.txt ||
    fail "$odd.plt is not named as no regular file: $(cat errors.txt)"
done
grep -qx "trackchart-export: sparse.plt: not a track: most of its lines hold no latitude and longitude" errors.txt &&
  ! grep -q '^sparse.plt,' odd.csv || fail "the sparse file is not named as no track: $(cat errors.txt)"
grep -q '^full.plt,1376,' odd.csv || fail "the batch did not go on after the odd files"
mkdir trace-run && cd trace-run
for odd in fifo zero folder sparse; do
  rm -rf plt.plt && ln -s "../$odd.plt" plt.plt
  status=0
  start=$(date +%s%N)
  timeout 30 "$trace_tool" 3 > trace.txt 2> errors.txt || status=$?
  echo "trackchart-trace on $odd.plt: status $status, 3 loads in $((($(date +%s%N) - start) / 1000000)) ms"
  case $odd in
    sparse) [ "$status" = 1 ] && [ ! -s trace.txt ] && grep -q "plt.plt: not a track" errors.txt ||
              fail "the sparse file gave status $status: $(cat errors.txt)" ;;
    *) [ "$status" = 1 ] && grep -q "not a regular file" errors.txt ||
      fail "$odd.plt: status $status, $(cat errors.txt)" ;;
  esac
done
cd ..

echo "== a trace that cannot be written is an error"
mkdir full-disk-trace && cp full.plt full-disk-trace/plt.plt
status=0
(cd full-disk-trace && "$trace_tool" > /dev/full 2> ../errors.txt) || status=$?
[ "$status" = 1 ] && grep -q "cannot write the trace: No space left on device" errors.txt ||
  fail "a trace into /dev/full gave status $status: $(cat errors.txt)"

echo "== closed standard error"
# Descriptor 2 is closed: the first file the exporter opens must not take its number.
"$tool" --stats -o closed.csv missing.plt full.plt 2>&- || true
"$tool" --stats missing.plt full.plt > closed-stdout.csv 2>&- || true
for csv in closed.csv closed-stdout.csv; do
  ! grep -q "cannot open" "$csv" || fail "an error message went into $csv"
  grep -q '^full.plt,1376,' "$csv" || fail "$csv lost its row"
done

echo "== a full disk"
# A 64 KiB file system in a mount namespace of our own where that can be had; otherwise a file
# size limit of 4 KiB, which fails writes the same way.
mkdir small
full_disk() {
  if unshare -m true 2> /dev/null; then
    unshare -m bash -c 'mount -t tmpfs -o size=64k tmpfs small && "$@"' bash "$@"
  else
    (ulimit -f 4 && "$@")
  fi
}
for i in $(seq 10 30); do cp full.plt "walk$i.plt"; done
for format in png svg; do
  rm -rf small/*
  status=0
  flag=""
  [ "$format" = svg ] && flag=--svg
  # shellcheck disable=SC2086
  full_disk "$tool" $flag -o small/ walk??.plt 2> errors.txt || status=$?
  [ "$status" = 1 ] || fail "$format charts on a full disk ended with status $status"
  grep -Eq 'cannot write: (No space left on device|File too large)' errors.txt ||
    fail "$format: the full disk is not named: $(cat errors.txt)"
done
# What a full disk leaves behind is checked inside the namespace, where the files still are.
check_small() {
  "$tool" -o small/ walk??.plt 2> /dev/null || true
  for file in small/*; do
    [ -e "$file" ] || continue
    case "$file" in *.png) ;; *) echo "left behind: $file"; return 1 ;; esac
    identify "$file" > /dev/null 2>&1 || { echo "not a whole PNG: $file"; return 1; }
  done
}
export -f check_small
export tool
full_disk bash -c check_small || fail "a full disk left broken charts"

if [ -n "$optimised" ]; then
  echo "== sizes under a memory limit"
  # size|status|message: an image the memory cannot hold is named, and the batch goes on to
  # the next track.
  memory_cases=(
    "800x600|0|"
    "16384x16384|1|trackchart-export: limited/full.plt: 16384x16384: cannot allocate the image"
  )
  rm -rf limited && mkdir limited && cp full.plt short.plt limited/
  for case in "${memory_cases[@]}"; do
    IFS='|' read -r size want message <<< "$case"
    rm -rf limited/charts
    status=0
    (ulimit -v 700000 && "$optimised" --size "$size" -o limited/charts/ limited/full.plt \
      limited/short.plt) 2> errors.txt || status=$?
    [ "$status" = "$want" ] || fail "$size under 700 MB: status $status: $(cat errors.txt)"
    expected=""
    [ -z "$message" ] || expected=$(printf '%s\n%s' "$message" "${message/full.plt/short.plt}")
    # short.plt's later fixes have no dates: its first fix, 40000 days after them, is a lone
    # fix left out, which is said too.
    said=$(grep -v 'short.plt: 1 lone fix left out' errors.txt || true)
    [ "$said" = "$expected" ] || fail "$size under 700 MB said: $(cat errors.txt)"
    if [ "$want" = 1 ]; then
      [ -z "$(ls limited/charts)" ] || fail "$size left a file: $(ls limited/charts)"
    fi
    echo "$size under 700 MB: status $status"
  done
  # Room for the program, none for its fonts: a chart without its texts would pass for a whole
  # one, so none is written.
  rm -f textless.png
  status=0
  (ulimit -v 30000 && "$optimised" -o textless.png limited/full.plt) 2> errors.txt || status=$?
  [ "$status" = 1 ] && [ ! -e textless.png ] && grep -q "cannot draw the texts (.*out of memory)" errors.txt ||
    fail "fonts that cannot be loaded: status $status, $(ls textless.png 2>&1): $(cat errors.txt)"
  echo "no memory for the fonts: status $status, no chart: $(cat errors.txt)"
  # Room for the image, none for the PNG's packed rows: named, nothing left, the batch goes on.
  rm -rf limited/charts
  status=0
  (ulimit -v 1100000 && "$optimised" --size 16384x16384 -o limited/charts/ limited/full.plt \
    limited/short.plt) 2> errors.txt || status=$?
  [ "$status" = 1 ] || fail "the image without room for its rows: status $status: $(cat errors.txt)"
  [ "$(grep -c 'cannot write: Cannot allocate memory\|not enough memory\|cannot allocate the image' errors.txt)" = 2 ] ||
    fail "each chart without room is not named: $(cat errors.txt)"
  [ -z "$(ls limited/charts)" ] || fail "the charts without room left $(ls limited/charts)"
  echo "16384x16384 under 1100 MB: status $status, nothing left"
  status=0
  (ulimit -v 700000 && "$optimised" --stats limited/full.plt limited/short.plt) \
    > /dev/null 2> errors.txt || status=$?
  [ "$status" = 0 ] || fail "statistics under a memory limit: $(cat errors.txt)"

  echo "== every memory limit from 8 to 40 MB: each run whole or named, nothing left behind"
  # The loader itself may find no room for the libraries (status 127, named by it); past that,
  # every way to a chart, a row or a season either ends whole or names what failed, status 1.
  rm -rf tight && mkdir tight && cp full.plt tight/a.plt && cp full.plt tight/b.plt &&
    cp full.plt tight/c.plt
  limit_modes=(
    "-o chart.png a.plt"
    "-j 2 -o charts/ a.plt b.plt c.plt"
    "-j 2 --stats -o rows.csv a.plt b.plt c.plt"
    "-j 2 --by week -o season.png a.plt b.plt c.plt"
    "-j 2 --by month --stats -o months.csv a.plt b.plt c.plt"
  )
  for mode in "${limit_modes[@]}"; do
    for mb in $(seq 8 40); do
      rm -rf tight/charts tight/*.png tight/*.csv
      status=0
      # shellcheck disable=SC2086
      (cd tight && ulimit -v $((mb * 1024)) && exec "$optimised" $mode) > /dev/null \
        2> errors.txt || status=$?
      case "$status" in
        0) ;;
        1) grep -q '^trackchart-export: ' errors.txt ||
          fail "$mode under $mb MB: status 1 without a word: $(cat errors.txt)" ;;
        127) grep -q 'error while loading shared libraries' errors.txt ||
          fail "$mode under $mb MB: status 127: $(cat errors.txt)" ;;
        *) fail "$mode under $mb MB: status $status: $(head -c 300 errors.txt)" ;;
      esac
      left=$(cd tight && find . -name '*.png.*' -o -name '*.csv.*' | head -n 3)
      [ -z "$left" ] || fail "$mode under $mb MB left $left"
      if [ "$status" = 0 ] && [ -e tight/chart.png ]; then
        identify tight/chart.png > /dev/null 2>&1 || fail "$mode under $mb MB: a broken chart"
      fi
    done
  done
  echo "8 to 40 MB: every run whole or named"

  echo "== no GBK decoder"
  # The decoder fails with the errno that NO_ICONV names; only a missing conversion points to
  # the package that has it.
  printf '#include <iconv.h>\n#include <cerrno>\n#include <cstdlib>\nextern "C" iconv_t iconv_open(const char*, const char*) { errno = std::atoi(std::getenv("NO_ICONV")); return (iconv_t)-1; }\n' > no_iconv.cpp
  c++ -shared -fPIC -o no_iconv.so no_iconv.cpp
  # errno|reason|whether the package is named
  for case in "22|Invalid argument|yes" "24|Too many open files|no" "23|Too many open files in system|no"; do
    IFS='|' read -r number reason package <<< "$case"
    status=0
    NO_ICONV=$number LD_PRELOAD="$work/no_iconv.so" "$optimised" -o no-iconv.png full.plt \
      2> errors.txt || status=$?
    [ "$status" = 0 ] && [ -f no-iconv.png ] || fail "without a decoder ($reason): status $status"
    [ "$(grep -c "cannot decode the GBK captions (iconv_open: $reason)" errors.txt)" = 1 ] ||
      fail "without a decoder ($reason) nothing clear was said: $(cat errors.txt)"
    named=no
    grep -q 'package libc6' errors.txt && named=yes
    [ "$named" = "$package" ] || fail "$reason: the package is named: $named: $(cat errors.txt)"
  done

  # The C library's modules cannot be opened for want of a descriptor: that is what is named.
  printf '#include <dlfcn.h>\n#include <fcntl.h>\n#include <iconv.h>\nextern "C" iconv_t iconv_open(const char* to, const char* from) { while (open("/dev/null", O_RDONLY) >= 0) {} auto real = (iconv_t (*)(const char*, const char*))dlsym(RTLD_NEXT, "iconv_open"); return real(to, from); }\n' > fd_hog.cpp
  c++ -shared -fPIC -o fd_hog.so fd_hog.cpp -ldl
  LD_PRELOAD="$work/fd_hog.so" "$optimised" -o fd-hog.png full.plt 2> errors.txt || true
  grep -q "cannot decode the GBK captions (iconv_open: Too many open files)" errors.txt &&
    ! grep -q 'package libc6' errors.txt ||
    fail "without a free descriptor the decoder's failure is not named: $(cat errors.txt)"

  echo "== a chart whose texts fail does not refuse the next"
  # The first glyph made in the process cannot be made (FreeType runs out of memory), as under a
  # memory limit; every later one is made.
  printf '#include <ft2build.h>\n#include FT_FREETYPE_H\n#include <dlfcn.h>\n#include <atomic>\nextern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt index, FT_Int32 flags) { static std::atomic<bool> failed{false}; if (!failed.exchange(true)) return FT_Err_Out_Of_Memory; auto real = (FT_Error (*)(FT_Face, FT_UInt, FT_Int32))dlsym(RTLD_NEXT, "FT_Load_Glyph"); return real(face, index, flags); }\n' > first_glyphs_fail.cpp
  c++ -shared -fPIC $(pkg-config --cflags freetype2) -o first_glyphs_fail.so first_glyphs_fail.cpp -ldl
  cp full.plt first.plt
  cp full.plt second.plt
  rm -rf failing
  status=0
  LD_PRELOAD="$work/first_glyphs_fail.so" "$optimised" -j 1 -o failing/ first.plt second.plt \
    2> errors.txt || status=$?
  [ "$status" = 1 ] && [ ! -e failing/first.png ] &&
    grep -qx 'trackchart-export: first.plt: cannot draw the texts (making a glyph: out of memory)' errors.txt ||
    fail "the chart whose texts failed: status $status, $(ls failing): $(cat errors.txt)"
  [ -f failing/second.png ] && ! grep -q 'second.plt' errors.txt &&
    cmp -s failing/second.png <("$optimised" -o - second.plt) ||
    fail "a failed chart refused the next one: $(ls failing): $(cat errors.txt)"

  echo "== a folder that turns read-only under the batch: every file left is named"
  # As the folder turned read-only: no file in it can be renamed into place or removed.
  printf '#include <cerrno>\nextern "C" int rename(const char*, const char*) { errno = EACCES; return -1; }\nextern "C" int unlink(const char*) { errno = EACCES; return -1; }\n' > read_only.cpp
  c++ -shared -fPIC -o read_only.so read_only.cpp
  rm -rf turned && mkdir turned
  status=0
  LD_PRELOAD="$work/read_only.so" "$optimised" -j 2 -o turned/ first.plt second.plt full.plt \
    2> errors.txt || status=$?
  for stem in first second full; do
    grep -q "^trackchart-export: turned/$stem.png: cannot write: Permission denied$" errors.txt ||
      fail "the chart $stem that could not be put in place is not named: $(cat errors.txt)"
  done
  left=$(find turned -type f | sort)
  [ "$status" = 1 ] && [ "$(echo "$left" | wc -l)" = 3 ] || fail "status $status, left: $left"
  for file in $left; do
    grep -q "^trackchart-export: $file: an unfinished file that cannot be removed: remove it yourself: Permission denied$" errors.txt ||
      fail "$file is left without a word: $(cat errors.txt)"
  done

  echo "== no Chinese font"
  mkdir fonts fontcache
  printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$work/fonts" "$work/fontcache" > fonts.conf
  status=0
  FONTCONFIG_FILE="$work/fonts.conf" "$optimised" -o no-font.png full.plt 2> errors.txt || status=$?
  [ "$status" = 0 ] && [ -f no-font.png ] || fail "without a font: status $status"
  [ "$(grep -c 'no font with Chinese characters, the captions cannot be drawn; install fonts-' errors.txt)" = 1 ] ||
    fail "without a Chinese font nothing clear was said: $(cat errors.txt)"

  echo "== no cell font, another Chinese font"
  wqy=$(fc-list -f '%{file}\n' ':family=WenQuanYi Micro Hei' | head -n 1)
  if [ -n "$wqy" ]; then
    mkdir fallback-fonts  # that font alone
    ln -s "$wqy" fallback-fonts/
    printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
      "$work/fallback-fonts" "$work/fontcache" > fallback.conf
    status=0
    FONTCONFIG_FILE="$work/fallback.conf" "$optimised" -o fallback.png full.plt 2> errors.txt ||
      status=$?
    [ "$status" = 0 ] || fail "with another font: status $status"
    [ "$(grep -c 'Unifont is not installed, the single-byte characters are drawn with WenQuanYi Micro Hei in their cells; install fonts-unifont' errors.txt)" = 1 ] &&
      [ "$(grep -c 'WenQuanYi Zen Hei Sharp is not installed, the Chinese characters are drawn with WenQuanYi Micro Hei in their cells; install fonts-wqy-zenhei' errors.txt)" = 1 ] ||
      fail "the missing faces were not named: $(cat errors.txt)"
    [ "$(convert fallback.png -format '%k' info:)" = 3 ] || fail "the other font is not drawn crisply"
  else
    echo "WenQuanYi Micro Hei is not installed: the other-font check is skipped"
  fi
else
  echo "no optimised build given: the memory limit, decoder and font checks are skipped"
fi
echo "all robustness checks passed"
