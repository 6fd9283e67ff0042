#!/usr/bin/env bash
# Writes the fixes of a track file as the GPX a phone would write: a trkpt each, with its
# latitude and longitude as the file wrote them, ele in metres and the time in UTC, to the
# millisecond where the day count holds a fraction of a second. The benchmarks count a GPX point's load on the real track so converted.
# usage: plt_to_gpx.sh TRACK.plt GPX [FIXES]
set -euo pipefail
awk -v limit="${3:-0}" -F, '
  # The calendar date of a day count since 1970-01-01 (proleptic Gregorian).
  function civil(z,    era, doe, yoe, doy, mp) {
    z += 719468
    era = int((z >= 0 ? z : z - 146096) / 146097)
    doe = z - era * 146097
    yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
    doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
    mp = int((5 * doy + 2) / 153)
    day = doy - int((153 * mp + 2) / 5) + 1
    month = mp < 10 ? mp + 3 : mp - 9
    year = yoe + era * 400 + (month <= 2)
  }
  BEGIN {
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    printf "<gpx version=\"1.1\" creator=\"plt_to_gpx\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    printf "<trk><name>walk</name><trkseg>\n"
  }
  NR > 6 && (limit == 0 || NR - 6 <= limit) {
    ms = int(($5 - 25569) * 86400000 + 0.5)
    days = int(ms / 86400000); if (ms < 0 && days * 86400000 != ms) days--
    rest = ms - days * 86400000
    civil(days)
    # Whole seconds as loggers write them; a fraction only where there is one.
    fraction = rest % 1000 ? sprintf(".%03d", rest % 1000) : ""
    printf "<trkpt lat=\"%s\" lon=\"%s\"><ele>%.1f</ele><time>%04d-%02d-%02dT%02d:%02d:%02d%sZ</time></trkpt>\n",
      $1, $2, $4 * 0.3048, year, month, day, int(rest / 3600000), int(rest / 60000) % 60,
      int(rest / 1000) % 60, fraction
  }
  END { printf "</trkseg></trk>\n</gpx>\n" }
' "$1" > "$2"
