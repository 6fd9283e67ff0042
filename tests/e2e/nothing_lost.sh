#!/usr/bin/env bash
# trackchart-export and trackchart-trace lose nothing and fail aloud: an output never replaces a
# track, an interrupted batch leaves no partial file, a closed standard output is an error, a
# track that cannot be read is named (a GPX failing while it is read too), a file of gigabytes
# costs a load of 64 MiB, time that runs backwards is named, and "--" ends the options.
# usage: nothing_lost.sh TRACKCHART_EXPORT TRACKCHART_TRACE SAMPLE_TRACK [OPTIMISED_EXPORT]
source "$(dirname "$0")/x_session.sh"
tool=$(realpath "$1")
trace_tool=$(realpath "$2")
sample=$(realpath "$3")
optimised=""
if [ -x "${4:-}" ]; then optimised=$(realpath "$4"); fi
cd "$work"

# expect STATUS PATTERN COMMAND...: runs COMMAND, which must end with STATUS and, unless PATTERN
# is empty, say PATTERN (an extended regular expression) on standard error.
expect() {
  local wanted=$1 pattern=$2 status=0
  shift 2
  "$@" > out.txt 2> errors.txt || status=$?
  [ "$status" = "$wanted" ] || fail "$* gave status $status, not $wanted: $(cat errors.txt)"
  [ -z "$pattern" ] || grep -Eq "$pattern" errors.txt ||
    fail "$* did not say /$pattern/: $(cat errors.txt)"
}

# helper sparse FILE MIB: a fix, then at the end of every MiB a line of zeros and a fix (as many
# fixes as other lines: still a track), up to MIB MiB. helper run COMMAND...: COMMAND with SIGINT, SIGTERM and SIGHUP as a terminal's
# process has them, not ignored as they are for a background job.
cat > helper.c << 'C'
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "sparse") == 0) {
    int file = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char head[] = "h\nh\nh\nh\nh\nh\n40,116,0,0,40000\n";
    if (file < 0 || write(file, head, sizeof head - 1) != sizeof head - 1) return 1;
    const char fix[] = "\n40,116,0,0,40000\n";
    for (long mib = 1; mib <= atol(argv[3]); ++mib) {
      if (pwrite(file, fix, sizeof fix - 1, mib * 1048576L - (long)(sizeof fix - 1)) !=
          (ssize_t)(sizeof fix - 1)) {
        return 1;
      }
    }
    return close(file);
  }
  if (argc > 2 && strcmp(argv[1], "run") == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execvp(argv[2], argv + 2);
  }
  return 127;
}
C
cc -o helper helper.c

echo "== an output never replaces a track"
mkdir g
for name in a b c; do cp "$sample" "g/$name.plt"; done
cp "$sample" walk.plt
cp "$sample" w.png
ln walk.plt linked.csv  # the same file under another name
mkdir charts && cp "$sample" charts/walk.png && cp "$sample" charts/x.svg
sums=$(md5sum g/*.plt walk.plt w.png charts/*)
# Each line: the arguments; the outputs' names are the tracks' own.
while read -r -a arguments; do
  expect 2 "is a track of this run|ends in \.plt" "$tool" "${arguments[@]}"
  [ "$(md5sum g/*.plt walk.plt w.png charts/*)" = "$sums" ] ||
    fail "${arguments[*]} changed a track"
  [ -z "$(ls -A g | grep -v '\.plt$' || true)" ] || fail "${arguments[*]} left $(ls g)"
done << 'CASES'
--stats -o g/a.plt g/b.plt g/c.plt
--stats -o walk.plt walk.plt
--stats -o out.plt walk.plt
--stats -o linked.csv walk.plt
-o w.png w.png
-o linked.csv.png linked.csv.png
-o charts/ charts/walk.png
--svg -o charts/ g/a.plt charts/x.svg
CASES
[ ! -e linked.csv.png ] || fail "a missing track's name was written as its output"
# Standard output that the shell opened on a track of the run.
expect 2 "standard output is walk.plt, a track of this run" sh -c '"$1" --stats walk.plt >> walk.plt' sh "$tool"
expect 2 "standard output is walk.plt, a track of this run" sh -c '"$1" -o - walk.plt 1<> walk.plt' sh "$tool"
expect 2 "standard output is g/a.plt, a track of this run" sh -c '"$1" --stats -o - g/b.plt g/a.plt >> g/a.plt' sh "$tool"
[ "$(md5sum g/*.plt walk.plt w.png charts/*)" = "$sums" ] || fail "standard output changed a track"
"$tool" --stats walk.plt >> other.csv && [ -s other.csv ] || fail "standard output on another file"
"$tool" --stats -o stats.csv walk.plt && [ -s stats.csv ] || fail "a CSV beside its track"

echo "== an interrupted batch leaves no partial file"
mkdir big
# Sixteen charts on two workers, whatever the machine's cores: once the first chart is in place,
# seven more rounds of charts are still to come when the signal is sent.
for i in $(seq 16); do cp "$sample" "big/t$i.plt"; done
# wait_for PATTERN: until a file of the batch's folder matches PATTERN, at most 20 s.
wait_for() {
  for _ in $(seq 2000); do
    compgen -G "big-charts/$1" > /dev/null && return 0
    sleep 0.01
  done
  fail "no $1 in the batch's folder"
}
# drawing PID: the batch is drawing its first chart: its 6000x6000 image holds more than 100 MB
# and no file of the batch exists yet.
drawing() {
  local rss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2> /dev/null)
  [ "${rss:-0}" -gt 100000 ] && ! compgen -G 'big-charts/*' > /dev/null
}
wait_for_drawing() {
  for _ in $(seq 2000); do
    drawing "$1" && return 0
    sleep 0.01
  done
  fail "the batch was never seen drawing its first chart"
}
# Three moments: while the first chart is drawn, while its file is written under its temporary
# name, and once it is in place.
# Every signal whose default action ends the process removes the file under way; the three a
# terminal sends at every moment, the others while the file is written.
for signal in INT TERM HUP QUIT USR1 USR2 ALRM PIPE RTMIN+3; do
  moments="drawing writing written"
  case $signal in INT | TERM | HUP) ;; *) moments=writing ;; esac
  for moment in $moments; do
    rm -rf big-charts
    ./helper run "$tool" -j 2 --size 6000x6000 -o big-charts/ big/*.plt 2> /dev/null &
    pid=$!
    case $moment in
      drawing) wait_for_drawing "$pid" ;;
      writing) wait_for 't1.png.*' ;;
      written) wait_for t1.png ;;
    esac
    if [ "$moment" = drawing ]; then
      # Stopped, the process is seen drawing when the signal is sent, and still drawing when it
      # is delivered on continuing.
      kill -STOP "$pid"
      drawing "$pid" || fail "SIG$signal: the batch was no longer drawing its first chart"
      kill "-$signal" "$pid"
      kill -CONT "$pid"
    else
      kill "-$signal" "$pid"
    fi
    status=0
    wait "$pid" 2> /dev/null || status=$?
    number=$(kill -l "$signal")
    [ "$status" = $((128 + number)) ] ||
      fail "SIG$signal while $moment: status $status, not $((128 + number))"
    left=$(find big-charts -name '*.png.*' 2> /dev/null || true)
    [ -z "$left" ] || fail "SIG$signal while $moment left $left"
    for chart in big-charts/*.png; do
      [ -e "$chart" ] || continue
      [ "$(identify -format '%wx%h' "$chart")" = 6000x6000 ] || fail "a partial chart: $chart"
    done
    echo "SIG$signal while $moment: status $status, $(find big-charts -name '*.png' 2> /dev/null | wc -l) whole charts, no partial file"
  done
done

echo "== permissions the file system refuses are said, the chart kept"
cat > nochmod.c << 'C'
#include <errno.h>
#include <sys/stat.h>
int fchmod(int descriptor, mode_t mode) {
  (void)descriptor;
  (void)mode;
  errno = EPERM;
  return -1;
}
C
cc -shared -fPIC -o nochmod.so nochmod.c
status=0
LD_PRELOAD=$PWD/nochmod.so ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
  "$tool" -o kept.png walk.plt 2> errors.txt || status=$?
[ "$status" = 0 ] && [ "$(identify -format '%wx%h' kept.png)" = 800x600 ] ||
  fail "the chart without its permissions: status $status, $(cat errors.txt)"
grep -q "kept.png: cannot give the file the usual permissions (Operation not permitted): only its owner may read it" errors.txt ||
  fail "the refused permissions are not said: $(cat errors.txt)"
[ "$(stat -c %a kept.png)" = 600 ] || fail "kept.png has mode $(stat -c %a kept.png)"

echo "== a closed standard output is an error"
expect 1 "standard output: is closed" sh -c '"$1" --stats "$2" >&-' sh "$tool" walk.plt
mkdir trace-run && cp "$sample" trace-run/plt.plt
expect 1 "standard output is closed" sh -c 'cd trace-run && "$1" >&-' sh "$trace_tool"

echo "== a track that cannot be read is named"
mkdir unreadable && ln -s /proc/self/mem unreadable/plt.plt
expect 1 "trackchart-trace: plt.plt: cannot read: Input/output error" sh -c 'cd unreadable && "$1"' sh "$trace_tool"
[ ! -s out.txt ] || fail "the unreadable track gave a trace"

echo "== a GPX that fails while it is read is named as unreadable"
# The disk fails after the first 64 KiB of any file named *.gpx: read(2) answers EIO from there.
# The sanitised programs intercept read(2) themselves, so the optimised exporter is used.
if [ -n "$optimised" ]; then
  cat > eio.c << 'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
ssize_t read(int descriptor, void* buffer, size_t size) {
  static ssize_t (*next)(int, void*, size_t);
  static size_t given;
  if (next == NULL) next = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  char link[64], name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  ssize_t length = readlink(link, name, sizeof name - 1);
  if (length > 4 && memcmp(name + length - 4, ".gpx", 4) == 0) {
    if (given >= 65536) {
      errno = EIO;
      return -1;
    }
    if (size > 65536 - given) size = 65536 - given;
    ssize_t got = next(descriptor, buffer, size);
    if (got > 0) given += (size_t)got;
    return got;
  }
  return next(descriptor, buffer, size);
}
C
  cc -shared -fPIC -o eio.so eio.c -ldl
  awk 'BEGIN {
    print "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
    for (i = 0; i < 3000; i++)
      printf "<trkpt lat=\"40.%06d\" lon=\"116\"><time>2009-07-06T%02d:%02d:%02dZ</time></trkpt>\n", i, 6 + int(i / 3600), int(i / 60) % 60, i % 60
    print "</trkseg></trk></gpx>"
  }' > failing.gpx
  [ "$(stat -c %s failing.gpx)" -gt 65536 ] || fail "failing.gpx is too short to fail"
  expect 1 "^trackchart-export: failing.gpx: cannot read: Input/output error$" \
    env LD_PRELOAD="$PWD/eio.so" "$optimised" --stats failing.gpx
  # Without the failing disk the same file reads whole.
  expect 0 "" "$optimised" --stats failing.gpx
  grep -q '^failing.gpx,3000,' out.txt || fail "failing.gpx without the failing disk: $(cat out.txt)"
else
  echo "skipped: no optimised trackchart-export given (the sanitised one intercepts read itself)"
fi

echo "== a file of gigabytes costs one load of 64 MiB"
mkdir huge
./helper sparse huge/plt.plt 5376  # 5.25 GiB
if command -v strace > /dev/null; then
  # The leak checker cannot run under strace.
  (cd huge && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=read,pread64 -o ../reads.txt "$tool" --stats plt.plt > /dev/null 2> ../errors.txt)
  bytes=$(awk '{n = $NF; if (n ~ /^[0-9]+$/) sum += n} END {print sum + 0}' reads.txt)
  echo "read $bytes bytes in all"
  [ "$bytes" -le $((64 * 1048576 + 1048576)) ] || fail "read $bytes bytes"
else
  echo "strace is not installed: the bytes read are not counted"
fi
(cd huge && "$tool" --stats plt.plt > ../huge.csv 2> ../errors.txt)
[ "$(grep -c 'only its first 64 MiB are read' errors.txt)" = 1 ] || fail "the bound was not said once: $(cat errors.txt)"
[ "$(sed -n 2p huge.csv | cut -d, -f2)" = 129 ] || fail "the first 64 MiB hold 129 fixes: $(sed -n 2p huge.csv)"
[ "$(sed -n 2p huge.csv | tr -d '\r' | cut -d, -f21-22)" = 129,64 ] ||
  fail "the CSV does not say the file was cut at 64 MiB: $(sed -n 2p huge.csv)"
(cd huge && "$trace_tool" 2 > /dev/null 2> ../errors.txt)
[ "$(grep -c 'only its first 64 MiB are read' errors.txt)" = 1 ] || fail "the trace tool: $(cat errors.txt)"

echo "== time that runs backwards is named, its figures kept"
{
  printf 'h\r\nh\r\nh\r\nh\r\nh\r\nh\r\n'
  printf '40,116,0,0,40000\r\n40.01,116,0,0,40000.1\r\n40.02,116,0,0,40000.05\r\n40.03,116,0,0,40000.2\r\n'
} > back.plt
expect 0 "back.plt: time runs backwards at fix 3 \(line 9\)" "$tool" --stats back.plt
[ "$(grep -c backwards errors.txt)" = 1 ] || fail "said more than once: $(cat errors.txt)"
grep -q '^back.plt,4,' out.txt || fail "the row is missing: $(cat out.txt)"

echo "== options"
cp "$sample" ./-dash.plt
expect 0 "" "$tool" --stats -- -dash.plt
# A name that starts with a dash is written as a spreadsheet takes it for text.
grep -q "^\"'-dash.plt\",1376," out.txt || fail "-- did not end the options: $(cat out.txt)"
expect 2 "unknown option -dash.plt" "$tool" --stats -dash.plt
expect 2 "no --size" "$tool" --stats --size 5x5 walk.plt
expect 0 "" sh -c 'cd trace-run && "$1" -- 1' sh "$trace_tool"
echo "all checks passed"
