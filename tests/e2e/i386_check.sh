#!/usr/bin/env bash
# The 32-bit x86 build (-m32 -msse2 -mfpmath=sse) under user-mode emulation against the 64-bit
# build: the same trace byte for byte, the same values read from the file, the same elapsed
# hours. Distances and what follows from them go through glibc's sine, cosine and arc cosine in
# the 64-bit build and the correctly rounded ones in the 32-bit build, which may differ in their
# last bit; those differences are counted.
# usage: i386_check.sh TRACE_64 TRACE_32 SAMPLE_TRACK [REAL_TRACKS_DIR]
source "$(dirname "$0")/x_session.sh"
trace64=$(realpath "$1")
trace32=$(realpath "$2")
sample=$(realpath "$3")
real_dir=""
if [ -d "${4:-}" ]; then real_dir=$(realpath "$4"); fi
command -v qemu-i386 > /dev/null || fail "qemu-i386 is not installed"

tracks=("$sample")
for kind in spikes zero-steps far; do
  write_rough_track "$work/$kind.plt" "$kind"
  tracks+=("$work/$kind.plt")
done
if [ -n "$real_dir" ] && compgen -G "$real_dir/*.plt" > /dev/null; then
  tracks+=("$real_dir"/*.plt)
else
  echo "skipped the real tracks: none in ${4:-(no folder given)}; checking the sample and generated tracks"
fi

mkdir "$work/run"
cd "$work/run"
for track in "${tracks[@]}"; do
  cp "$track" plt.plt
  "$trace64" --table > 64.txt
  qemu-i386 "$trace32" --table > 32.txt
  name=$(basename "$track")
  sed '/^table /,$d' 64.txt > 64.trace
  sed '/^table /,$d' 32.txt > 32.trace
  [ -s 64.trace ] || fail "$name: no trace"
  cmp -s 64.trace 32.trace || fail "$name: the 32-bit trace differs"
  # Columns: latitude, longitude, altitude, day count, segment, distance, elapsed hours, speed.
  paste -d ' ' <(sed -n '/^table /,/^bands/p' 64.txt) <(sed -n '/^table /,/^bands/p' 32.txt) |
    awk -v name="$name" '
      $1 == "table" { next }
      $1 == "bands" { for (i = 2; i <= 8; i++) if ($i != $(i + 8)) bands++; next }
      {
        for (i = 1; i <= 4; i++) if ($i != $(i + 8)) read++
        if ($7 != $15) elapsed++
        for (i = 5; i <= 8; i++) if (i != 7 && $i != $(i + 8)) derived[i]++
        rows++
      }
      END {
        printf "%s: %d fixes, trace identical; differing: segment %d, distance %d, speed %d, band totals %d\n",
          name, rows, derived[5], derived[6], derived[8], bands
        if (read + elapsed > 0) { printf "%s: %d values read and %d elapsed hours differ\n", name, read, elapsed; exit 1 }
      }' || fail "$name: values that no math library touches differ"
done
# The 32-bit build has no XML reader: a GPX is named as unreadable here, with the reason.
printf '<?xml version="1.0"?>\n<gpx><trk><trkseg></trkseg></trk></gpx>\n' > plt.plt
status=0
qemu-i386 "$trace32" > /dev/null 2> errors.txt || status=$?
[ "$status" = 1 ] && grep -qx "trackchart-trace: plt.plt: GPX cannot be read here: no XML reader (this build has none)" errors.txt ||
  fail "a GPX in the build without an XML reader: status $status, $(cat errors.txt)"
echo "all 32-bit checks passed"
