#!/usr/bin/env bash
# trackchart-export for people with many tracks: statistics as CSV, charts into a folder, GPX
# through gpsbabel, a progress line on a terminal, memory that stays flat.
# usage: many_tracks.sh TRACKCHART_EXPORT SAMPLE_TRACK [OPTIMISED_TRACKCHART_EXPORT]
source "$(dirname "$0")/x_session.sh"
tool=$(realpath "$1")
sample=$(realpath "$2")
optimised=${3:+$(realpath "$3")}
cd "$work"

header='file,fixes,start_utc,hours,km,average_kmh,hours_ge6,hours_5to6,hours_4to5,hours_3to4,hours_2to3,hours_0.5to2,hours_lt0.5,share_ge6,share_5to6,share_4to5,share_3to4,share_2to3,share_0.5to2,share_lt0.5,fixes_in_file,cut_at_mib,moving_hours,moving_kmh,walk,walks'

# field CSV ROW COLUMN: a field of a CSV without quoted fields.
field() {
  tr -d '\r' < "$1" | sed -n "$2p" | cut -d, -f"$3"
}

echo "== statistics as CSV"
cp "$sample" walk.plt
cp "$sample" "a, \"quoted\" walk.plt"
write_rough_track spikes.plt spikes
mkdir folder.plt
status=0
"$tool" --stats walk.plt spikes.plt missing.plt folder.plt "a, \"quoted\" walk.plt" \
  > stats.csv 2> errors.txt || status=$?
[ "$status" = 1 ] || fail "unreadable tracks gave status $status"
[ "$(head -n 1 stats.csv)" = "$header"$'\r' ] || fail "header: $(head -n 1 stats.csv)"
[ "$(wc -l < stats.csv)" = 4 ] || fail "not one row per readable track: $(cat stats.csv)"
grep -q $'\r$' stats.csv || fail "records do not end in CR LF"
[ "$(field stats.csv 2 1-3)" = "walk.plt,1376,2010-12-22T09:00:00Z" ] ||
  fail "sample row: $(sed -n 2p stats.csv)"
[ "$(field stats.csv 3 2)" = 19 ] || fail "spikes row: $(sed -n 3p stats.csv)"
grep -q '^"a, ""quoted"" walk.plt",1376,' stats.csv || fail "the quoted file name: $(sed -n 4p stats.csv)"
[ "$(tr -d '\r' < stats.csv | awk -F, 'NR > 1 && NF != 26' | grep -vc '^"a' || true)" = 0 ] ||
  fail "rows without 26 fields"
grep -q '^trackchart-export: missing.plt: cannot open: No such file or directory$' errors.txt ||
  fail "the missing track is not named with its reason: $(cat errors.txt)"
grep -q '^trackchart-export: folder.plt: not a regular file$' errors.txt ||
  fail "the folder is not named with its reason: $(cat errors.txt)"
"$tool" --stats -o out.csv walk.plt
cmp -s <(sed -n 2p out.csv) <(sed -n 2p stats.csv) || fail "-o writes another row than standard output"
# The hours of the bands add up to the track's, and the shares to 100, as on the panel.
tr -d '\r' < stats.csv | awk -F, 'NR == 2 {
  for (i = 7; i <= 13; i++) { hours += $i; share += $(i + 7) }
  if (hours - $4 > 1e-9 || $4 - hours > 1e-9 || share - 100 > 1e-9 || 100 - share > 1e-9) exit 1
}' || fail "band hours or shares do not add up: $(sed -n 2p stats.csv)"

echo "== charts of many tracks into a folder"
status=0
"$tool" --size 400x300 -o charts/ walk.plt spikes.plt missing.plt 2> errors.txt || status=$?
[ "$status" = 1 ] || fail "charts with a missing track gave status $status"
[ "$(identify -format '%wx%h' charts/walk.png)" = 400x300 ] || fail "charts/walk.png"
[ -f charts/spikes.png ] || fail "no charts/spikes.png"
[ "$(ls charts | wc -l)" = 2 ] || fail "charts: $(ls charts)"
grep -q 'missing.plt: cannot open' errors.txt || fail "the missing track is not named"
"$tool" --svg -o charts walk.plt
grep -q '<polyline ' charts/walk.svg || fail "no SVG chart"
mkdir other
cp "$sample" other/walk.plt
status=0
"$tool" -o clash/ walk.plt other/walk.plt 2> errors.txt || status=$?
[ "$status" = 1 ] && grep -q 'other/walk.plt: would overwrite' errors.txt ||
  fail "a second walk.plt overwrote the first chart (status $status): $(cat errors.txt)"

echo "== one worker or many: the same bytes, messages, status and order"
# 300 tracks: walks of various lengths, some unreadable, some odd, in an order no worker keeps.
jobs_tool=${optimised:-$tool}
mkdir jobs
for i in $(seq 300); do
  case $((i % 10)) in
    3) printf 'not a track\n' > "jobs/t$i.plt" ;;
    7) head -n $((8 + i)) "$sample" > "jobs/t$i.plt" ;;
    *) head -n $((50 + (i * 37) % 1300)) "$sample" > "jobs/t$i.plt" ;;
  esac
done
tracks=$(echo jobs/missing.plt; for i in $(seq 300); do echo "jobs/t$i.plt"; done)
# What the system says once of itself comes in its turn too: a time zone it does not know, and
# fonts that are missing (a font configuration with no fonts).
mkdir no-fonts
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
  "$work/no-fonts" "$work/no-fonts-cache" > no-fonts.conf
# run NAME JOBS ARGS...: the output, standard error and status of one run.
run() {
  local name=$1 jobs=$2 status=0
  shift 2
  # shellcheck disable=SC2086
  TZ=Nowhere/Else FONTCONFIG_FILE="$work/no-fonts.conf" "$jobs_tool" -j "$jobs" "$@" $tracks \
    > "jobs-$name-$jobs.out" 2> "jobs-$name-$jobs.err" || status=$?
  echo "$status" > "jobs-$name-$jobs.status"
}
for jobs in 1 2 4; do
  run stats "$jobs" --stats
  run season "$jobs" --by week --stats
  rm -rf "jobs-charts-$jobs"
  run charts "$jobs" --size 365x416 -o "jobs-charts-$jobs/"
  run picture "$jobs" --by month -o "jobs-season-$jobs.png"
done
for jobs in 2 4; do
  for name in stats season charts picture; do
    for part in out err status; do
      cmp -s "jobs-$name-1.$part" "jobs-$name-$jobs.$part" ||
        fail "$name with $jobs workers: another $part than with one: $(diff "jobs-$name-1.$part" "jobs-$name-$jobs.$part" | head -n 5)"
    done
  done
  diff -r "jobs-charts-1" "jobs-charts-$jobs" > /dev/null || fail "charts with $jobs workers differ"
  cmp -s "jobs-season-1.png" "jobs-season-$jobs.png" || fail "the season with $jobs workers differs"
done
for name in season picture; do
  [ "$(grep -c 'TZ="Nowhere/Else" names no time zone' "jobs-$name-1.err")" = 1 ] &&
    head -n 1 "jobs-$name-1.err" | grep -q 'names no time zone' ||
    fail "$name: the unknown time zone is not said once, first: $(head -n 3 "jobs-$name-1.err")"
done
[ "$(grep -c 'no font with Chinese characters' jobs-charts-1.err)" = 1 ] &&
  head -n 1 jobs-charts-1.err | grep -q 'no font with Chinese characters' ||
  fail "the missing fonts are not said once, first: $(head -n 3 jobs-charts-1.err)"
# A file of one line holds no fixes: named, without a row.
[ "$(cat jobs-stats-1.status)" = 1 ] && [ "$(wc -l < jobs-stats-1.out)" = 271 ] &&
  grep -q "missing.plt: cannot open" jobs-stats-1.err &&
  [ "$(grep -c ": holds no fixes$" jobs-stats-1.err)" = 30 ] ||
  fail "the batch of 300: status $(cat jobs-stats-1.status), $(wc -l < jobs-stats-1.out) lines: $(head -c 300 jobs-stats-1.err)"
status=0
"$jobs_tool" -j 0 --stats walk.plt > /dev/null 2> errors.txt || status=$?
[ "$status" = 2 ] && grep -q 'bad number of jobs "0"' errors.txt || fail "-j 0: status $status"
echo "1, 2 and 4 workers: the same CSV, season, charts, messages and status for 301 tracks"

echo "== no threads to be had"
# A user allowed no more processes than the one running: the batch runs on its own thread and
# writes what one worker writes. Needs root to become that user, and an optimised build
# (the sanitizers' leak check itself needs a thread).
if [ "$(id -u)" = 0 ] && [ -n "$optimised" ] && command -v setpriv > /dev/null &&
  command -v prlimit > /dev/null; then
  alone=$(mktemp -d)
  chmod 755 "$alone"
  cp "$optimised" "$alone/export"
  for i in $(seq 40); do cp "jobs/t$i.plt" "$alone/t$i.plt"; done
  chmod 644 "$alone"/*.plt
  status=0
  (cd "$alone" && setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc=1 \
    ./export -j 4 --stats t*.plt) > alone.csv 2> alone.err || status=$?
  oneStatus=0
  (cd "$alone" && ./export -j 1 --stats t*.plt) > one.csv 2> one.err || oneStatus=$?
  rm -rf "$alone"
  [ "$status" = "$oneStatus" ] && [ "$(wc -l < alone.csv)" = 37 ] && cmp -s alone.csv one.csv &&
    cmp -s alone.err one.err ||
    fail "without threads: status $status, $(wc -l < alone.csv) lines, $(head -c 300 alone.err)"
  echo "4 workers and no threads to be had: what one worker writes"
else
  echo "skipped: needs root, setpriv, prlimit and an optimised build"
fi

echo "== a batch asks the file system about each chart a few times, not once per track"
if command -v strace > /dev/null; then
  mkdir batch
  for i in $(seq 60); do cp walk.plt "batch/w$i.plt"; done
  # stat_calls N: the stat-family calls of a batch of the first N tracks.
  stat_calls() {
    rm -rf batch-charts
    # The leak checker cannot run under strace.
    ASAN_OPTIONS=detect_leaks=0 strace -f -c -o calls.txt \
      -e trace=stat,lstat,fstat,newfstatat,statx "$tool" --size 365x416 -o batch-charts/ \
      $(for i in $(seq "$1"); do echo "batch/w$i.plt"; done) 2> /dev/null
    awk '$NF ~ /stat/ {n += $4} END {print n + 0}' calls.txt
  }
  few=$(stat_calls 20)
  many=$(stat_calls 60)
  echo "stat-family calls: $few for 20 charts, $many for 60"
  [ $((many - few)) -le $((5 * 40)) ] || fail "$(((many - few) / 40)) stat calls a chart"
else
  echo "strace is not installed: the stat calls are not counted"
fi

echo "== help and usage errors"
help=$("$tool" --help)
for option in --size -o --svg --stats --by --help; do
  grep -q -- "^  $option\|, $option" <<< "$help" || fail "--help does not document $option"
done
[ "$(grep -c '^ *trackchart-export .*plt' <<< "$help")" -ge 4 ] || fail "--help shows no examples"
for bad in "--bogus" "--size 0x1 walk.plt" "--size" "-o chart.gif walk.plt" \
  "walk.plt spikes.plt" "--stats --svg walk.plt"; do
  status=0
  # shellcheck disable=SC2086
  "$tool" $bad > /dev/null 2> errors.txt || status=$?
  [ "$status" = 2 ] || fail "\"$bad\" gave status $status"
  grep -q '^usage: trackchart-export' errors.txt || fail "\"$bad\" gave no usage line"
done

echo "== GPX through gpsbabel"
# One walk written twice: as GPX, converted by gpsbabel, and as the track file itself. Ten
# seconds between fixes, speeds well inside their bands. gpsbabel writes the day count with 7
# decimals (8.64 ms), so hours agree to 1e-5, distances to 1e-9 km, averages to 1e-5 km/h,
# band hours to 1e-5 and shares to 1e-3 percent.
awk 'BEGIN {
  split("1.2 2.5 3.5 4.5 5.5 7 0.2", speeds, " ")
  lat = 40; gpx = "walk.gpx"; plt = "direct.plt"
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" > gpx
  print "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">" > gpx
  print "<trk><name>walk</name><trkseg>" > gpx
  printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n" > plt
  printf "Reserved 3\r\n0,2,255,walk,0,0,2,8421376\r\n0\r\n" > plt
  for (i = 0; i < 700; i++) {
    if (i > 0) lat += speeds[1 + int(i / 100)] * 10 / 3600 / 111.19
    second = i * 10
    printf "<trkpt lat=\"%.6f\" lon=\"116.300000\"><ele>50</ele><time>2010-12-22T%02d:%02d:%02dZ</time></trkpt>\n", lat, 9 + int(second / 3600), int(second / 60) % 60, second % 60 > gpx
    printf "%.6f,116.300000,0,164,%.10f\r\n", lat, 40534.375 + second / 86400 > plt
  }
  print "</trkseg></trk></gpx>" > gpx
}'
mkdir converted
(cd converted && gpsbabel -t -i gpx -f ../walk.gpx -o ozi -F plt) || fail "gpsbabel failed"
"$tool" --stats converted/plt.plt direct.plt > gpx.csv
tr -d '\r' < gpx.csv | awk -F, 'NR == 2 { for (i = 2; i <= 20; i++) a[i] = $i }
  NR == 3 {
    if ($2 != a[2] || $3 != a[3]) { print "fixes or start differ"; exit 1 }
    for (i = 4; i <= 20; i++) {
      limit = i == 5 ? 1e-9 : i >= 14 ? 1e-3 : 1e-5
      d = $i - a[i]; if (d < 0) d = -d
      if (d > limit) { print "column " i ": " a[i] " and " $i; exit 1 }
    }
  }' || fail "the GPX track's statistics differ from the track file's: $(cat gpx.csv)"

echo "== progress on a terminal"
mkdir many
for i in $(seq 300); do cp "$sample" "many/walk$i.plt"; done
# Walks of 100,000 fixes, so that the batch takes well over the second after which the line
# shows, also on a machine many times as fast as this one.
bash "$(dirname "$0")/../../bench/write_walk.sh" long.plt 100000
mkdir long
for i in $(seq 60); do ln -s ../long.plt "long/walk$i.plt"; done
batch=$(printf 'long/walk%d.plt ' $(seq 60))
script -qfec "\"$tool\" -j 1 -o many-charts/ $batch" /dev/null < /dev/null > terminal.txt || fail "the batch failed"
grep -q $'\r[0-9]*/60 tracks' terminal.txt || fail "no progress line on the terminal"
grep -q $'\r60/60 tracks' terminal.txt || fail "the progress line never reached 60/60"
# shellcheck disable=SC2086
"$tool" -o many-charts/ $batch 2> errors.txt
[ ! -s errors.txt ] || fail "progress without a terminal: $(cat errors.txt)"

if [ -n "$optimised" ]; then
  echo "== memory stays flat"
  # On two workers whatever the machine: each worker's track is memory of its own, and on a
  # machine of many cores 29 charts keep fewer of them busy than 300.
  peak() {
    /usr/bin/time -f %M "$optimised" -j 2 "$@" 2>&1 > /dev/null | tail -n 1
  }
  few=$(peak -o few/ many/walk?.plt many/walk1?.plt many/walk2?.plt)
  all=$(peak -o all/ many/*.plt)
  echo "peak memory: $few KiB for 29 charts, $all KiB for 300"
  [ "$all" -le $((few + 2048)) ] || fail "memory grows with the number of charts"
  few=$(peak --stats many/walk?.plt many/walk1?.plt many/walk2?.plt)
  all=$(peak --stats many/*.plt many/*.plt many/*.plt)
  echo "peak memory: $few KiB for statistics of 29 tracks, $all KiB for 900"
  [ "$all" -le $((few + 1024)) ] || fail "statistics take more memory with more tracks"
fi
echo "all many-track checks passed"
