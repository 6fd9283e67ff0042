#!/usr/bin/env bash
# The figures of the Windows programs. They measure with the correctly rounded sine, cosine and
# arc cosine, as the 32-bit x86 Linux build does: the 64-bit Windows build's table of every track
# is the 32-bit one's byte for byte, so 32- and 64-bit Windows, which rounds in SSE2 doubles
# alike, agree to the bit, on every Windows and every processor. Against 64-bit Linux, which keeps
# glibc's functions (they round one sine or cosine in several hundred the other way), the kilometres
# of 2,000 generated walks stay within 3e-4 of Linux's and the band hours differ on 40 walks at
# most (measured: 2.9e-4 and 24, as the README states).
# usage: windows_figures.sh TRACE_EXE EXPORT_EXE TRACE_I386 TRACKCHART_EXPORT SAMPLE [REAL_TRACKS_DIR]
source "$(dirname "$0")/x_session.sh"
trace_exe=$(realpath "$1")
export_exe=$(realpath "$2")
trace_i386=$(realpath "$3")
export_tool=$(realpath "$4")
sample=$(realpath "$5")
real_dir=""
if [ -d "${6:-}" ]; then real_dir=$(realpath "$6"); fi
command -v qemu-i386 > /dev/null || fail "qemu-i386 is not installed"
start_xvfb

start_wine
cd "$work"

# write_walks COUNT: walks t1.plt ... of 200 to 1,000 fixes each, anywhere on the earth between
# 60 degrees south and north, a fix every 1 to 10 seconds at 0 to 7 km/h, six decimals of a
# degree: most of their stretches a few metres, where the law of cosines magnifies most.
write_walks() {
  awk -v walks="$1" 'BEGIN {
    for (seed = 1; seed <= walks; seed++) {
      srand(seed)
      file = "t" seed ".plt"
      printf "Generated\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" > file
      printf "0,2,255,Walk,0,0,2,8421376\r\n0\r\n" > file
      lat = -60 + 120 * rand(); lon = -180 + 360 * rand(); day = 39000 + 3000 * rand()
      fixes = 200 + int(rand() * 800)
      for (i = 0; i < fixes; i++) {
        printf "%.6f,%.6f,0,100,%.10f\r\n", lat, lon, day > file
        step = 1 + int(rand() * 10); km = step * 7 * rand() / 3600
        lat += km * (rand() - 0.3) / 111.19; lon += km * (rand() - 0.3) / 85.2; day += step / 86400
      }
      close(file)
    }
  }'
}

echo "== the 64-bit Windows build's tables are the 32-bit x86 build's"
mkdir tables
cp "$sample" tables/sample.plt
for kind in spikes zero-steps far; do write_rough_track "tables/$kind.plt" "$kind"; done
# The sample as a watch's FIT file, as gpsbabel writes one; known by its header, whatever its name.
if command -v gpsbabel > /dev/null; then
  gpsbabel -t -i ozi -f "$sample" -o garmin_fit -F tables/sample-as-fit.plt
else
  echo "skipped the FIT file: no gpsbabel to write it"
fi
if [ -n "$real_dir" ] && compgen -G "$real_dir/*.plt" > /dev/null; then
  cp "$real_dir"/*.plt tables/
else
  echo "skipped the real tracks: none in ${6:-(no folder given)}; the sample and generated tracks only"
fi
(cd tables && write_walks 40)
mkdir run
for track in tables/*.plt; do
  cp "$track" run/plt.plt
  (cd run && "$wine" "$trace_exe" --table | tr -d '\r') > windows.txt 2> errors.txt ||
    fail "$track: trackchart-trace.exe: $(cat errors.txt)"
  (cd run && qemu-i386 "$trace_i386" --table) > i386.txt
  grep -q '^table ' windows.txt || fail "$track: no table from trackchart-trace.exe"
  cmp -s windows.txt i386.txt || fail "$track: the Windows table differs from the 32-bit one's: $(diff windows.txt i386.txt | head -n 4)"
done
echo "$(ls tables | wc -l) tracks: the same trace and table, bit for bit"

echo "== 2,000 walks against 64-bit Linux"
mkdir walks
(cd walks && write_walks 2000)
(cd walks && "$wine" "$export_exe" --stats 't*.plt' | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//') > windows.csv
(cd walks && "$export_tool" --stats t*.plt) > linux.csv
[ "$(wc -l < windows.csv)" = 2001 ] || fail "Windows: $(head -n 3 windows.csv)"
# The columns by name: fixes, start and hours exact; the kilometres within the bound, and the
# band hours the same on all but a few walks, where a stretch crosses a band's edge.
sort windows.csv > windows-sorted.csv
sort linux.csv > linux-sorted.csv
paste -d '\n' windows-sorted.csv linux-sorted.csv | awk -F, '
  NR % 2 { split($0, w); next }
  $1 == "file" { for (i = 1; i <= NF; i++) column[$i] = i; next }
  {
    for (i = 1; i <= column["hours"]; i++) {
      if (w[i] != $i) { print "exact columns differ: " w[i] " and " $i; bad = 1; exit 1 }
    }
    km = column["km"]
    d = (w[km] - $km) / $km; if (d < 0) d = -d
    if (d > worst) worst = d
    if (w[km] != $km) kmDiffer++
    for (i = column["hours_ge6"]; i <= column["hours_lt0.5"]; i++) if (w[i] != $i) { bands++; break }
  }
  END {
    if (bad) exit 1
    printf "kilometres differ on %d walks, by at most %.2g of theirs; band hours on %d\n", kmDiffer, worst, bands
    if (worst > 3e-4) { print "kilometres beyond 3e-4"; exit 1 }
    if (bands > 40) { print "band hours differ on more than 40 of 2,000 walks"; exit 1 }
  }' || fail "Windows figures beyond the bounds"
echo "all Windows figure checks passed"
