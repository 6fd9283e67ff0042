#!/usr/bin/env bash
# Writes the fixes of a track file as a phone's GPX or a watch's TCX: a point each, with its
# latitude and longitude as the file wrote them, its elevation in metres and its time in UTC, to
# the millisecond where the day count holds a fraction of a second; a GPX trkpt (97 bytes a point
# on the real track), or a TCX Trackpoint with the heart rate a watch adds (255 bytes). The
# benchmarks count a point's load on the real track so converted.
# usage: plt_to_xml.sh gpx|tcx TRACK.plt OUT [FIXES]
set -euo pipefail
awk -v format="$1" -v limit="${4:-0}" -F, '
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
    if (format == "gpx") {
      printf "<gpx version=\"1.1\" creator=\"plt_to_xml\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      printf "<trk><name>walk</name><trkseg>\n"
    } else {
      printf "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
      printf "<Activities><Activity Sport=\"Other\"><Id>walk</Id><Lap StartTime=\"walk\"><Track>\n"
    }
  }
  NR > 6 && (limit == 0 || NR - 6 <= limit) {
    ms = int(($5 - 25569) * 86400000 + 0.5)
    days = int(ms / 86400000); if (ms < 0 && days * 86400000 != ms) days--
    rest = ms - days * 86400000
    civil(days)
    # Whole seconds as loggers write them; a fraction only where there is one.
    fraction = rest % 1000 ? sprintf(".%03d", rest % 1000) : ""
    time = sprintf("%04d-%02d-%02dT%02d:%02d:%02d%sZ", year, month, day, int(rest / 3600000),
                   int(rest / 60000) % 60, int(rest / 1000) % 60, fraction)
    if (format == "gpx") {
      printf "<trkpt lat=\"%s\" lon=\"%s\"><ele>%.1f</ele><time>%s</time></trkpt>\n", $1, $2,
        $4 * 0.3048, time
    } else {
      printf "<Trackpoint><Time>%s</Time><Position><LatitudeDegrees>%s</LatitudeDegrees><LongitudeDegrees>%s</LongitudeDegrees></Position><AltitudeMeters>%.1f</AltitudeMeters><HeartRateBpm><Value>%d</Value></HeartRateBpm></Trackpoint>\n",
        time, $1, $2, $4 * 0.3048, 90 + NR % 40
    }
  }
  END {
    if (format == "gpx") printf "</trkseg></trk>\n</gpx>\n"
    else printf "</Track></Lap></Activity></Activities>\n</TrainingCenterDatabase>\n"
  }
' "$2" > "$3"
