#!/usr/bin/env bash
# trackchart-export built with ThreadSanitizer: chart, --stats and --by batches on four workers,
# readable, odd and unreadable tracks among them, end without a single report.
# usage: thread_races.sh TRACKCHART_EXPORT_TSAN SAMPLE_TRACK
source "$(dirname "$0")/x_session.sh"  # the work folder and fail; no display is started
tool=$(realpath "$1")
sample=$(realpath "$2")
cd "$work"
mkdir tracks
for i in $(seq 80); do
  case $((i % 8)) in
    3) printf 'not a track\n' > "tracks/t$i.plt" ;;
    5) printf '<gpx><trk><trkseg><trkpt lat="1" lon="2"><time>2010-12-22T09:00:00Z</time></trkpt>' > "tracks/t$i.gpx" ;;
    *) head -n $((20 + i * 31)) "$sample" > "tracks/t$i.plt" ;;
  esac
done
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
export TZ=UTC0
# A race shows only where threads meet in the act: the charts, where the workers write files at
# once, are made several times.
for run in "--size 320x240 -o charts/" "--size 100x80 -o charts-2/" "--size 200x100 -o charts-3/" \
  "--size 64x64 -o charts-4/" "--stats -o stats.csv" "--by week -o season.png" \
  "--by month --stats -o months.csv"; do
  status=0
  # shellcheck disable=SC2086
  "$tool" -j 4 $run tracks/* missing.plt > out.txt 2> errors.txt || status=$?
  if grep -q "ThreadSanitizer" errors.txt || [ "$status" = 66 ]; then
    fail "$run: $(grep -A 30 'WARNING: ThreadSanitizer' errors.txt | head -n 40)"
  fi
  [ "$status" = 1 ] || fail "$run: status $status: $(tail -n 3 errors.txt)"
done
[ "$(ls charts | wc -l)" -ge 60 ] || fail "charts: $(ls charts)"
echo "charts, --stats, --by week and --by month --stats on 4 workers: no data race reported"
