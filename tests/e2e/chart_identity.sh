#!/usr/bin/env bash
# The charts' PNG files byte for byte as the build of the release before drew them (their
# SHA-256 in chart_identity.sha256): the sample, the rough tracks and the real tracks at six
# sizes, and the sample season by week and by month. However the pixels come to be (lines,
# texts, the PNG's packing), they must come out the same.
# usage: chart_identity.sh TRACKCHART_EXPORT SAMPLE_TRACK [REAL_TRACKS_DIR] [--write]
# With --write, prints the table for the charts of the build given instead of checking them.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"  # the work folder and fail; no display is started
tool=$(realpath "$1")
sample=$(realpath "$2")
real_dir=""
if [ -d "${3:-}" ]; then real_dir=$(realpath "$3"); fi
write=""
if [ "${4:-}" = --write ]; then write=1; fi
table="$here/chart_identity.sha256"
sizes=(800x600 365x416 640x480 1024x768 1920x1080 160x120)
cd "$work"

mkdir tracks charts
cp "$sample" tracks/sample.plt
for kind in spikes zero-steps far; do write_rough_track "tracks/$kind.plt" "$kind"; done
if [ -n "$real_dir" ] && compgen -G "$real_dir/*.plt" > /dev/null; then
  cp "$real_dir"/*.plt tracks/
else
  echo "skipped the real tracks: none in ${3:-(no folder given)}; the sample and generated tracks only"
fi
for size in "${sizes[@]}"; do
  mkdir "charts/$size"
  # far.plt runs back in time, which is said: the status is 1, the chart is drawn.
  "$tool" --size "$size" -o "charts/$size/" tracks/*.plt 2> errors.txt ||
    [ "$(grep -vc 'far.plt: time runs backwards' errors.txt)" = 0 ] || fail "the charts at $size: $(cat errors.txt)"
done
bash "$here/../../examples/make_season_walks.sh" season
for by in week month; do
  for size in 800x600 365x416; do
    TZ=UTC0 "$tool" --by "$by" --size "$size" -o "charts/$size/season-$by.png" season/*.plt ||
      fail "the season by $by at $size"
  done
done
(cd charts && sha256sum */*.png | sort -k 2) > made.sha256
if [ -n "$write" ]; then
  cat made.sha256
  exit 0
fi
checked=0
while read -r hash name; do
  if [ ! -e "charts/$name" ]; then
    # A real track's chart is made only where the real tracks are; every other one always.
    [[ "$name" == */geolife_* ]] || fail "$name was not drawn"
    continue
  fi
  [ "$(grep -F "  $name" made.sha256 | cut -d ' ' -f 1)" = "$hash" ] ||
    fail "$name differs from the chart the release before drew"
  checked=$((checked + 1))
done < "$table"
[ "$checked" = "$(wc -l < made.sha256)" ] || fail "charts drawn that the table does not hold"
echo "$checked charts byte for byte as before"
