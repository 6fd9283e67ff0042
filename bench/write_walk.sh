#!/usr/bin/env bash
# Writes a walk of FIXES fixes (default 5000) to FILE, shaped as a logger writes its tracks: six
# decimals of latitude and longitude, whole feet, ten decimals of a day, the date and time as
# texts; a fix every 1 to 5 seconds at 2 to 6 km/h. The benchmarks count on it when the real
# track is absent, and on its longer walks.
# usage: write_walk.sh FILE [FIXES]
set -euo pipefail
awk -v fixes="${2:-5000}" 'BEGIN {
  srand(7)
  printf "Generated trajectory\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
  printf "0,2,255,My Track,0,0,2,8421376\r\n0\r\n"
  lat = 40.013812; lon = 116.306483; day = 39745.9889467593; feet = 156
  for (i = 0; i < fixes; i++) {
    seconds = (day - 39745) * 86400
    printf "%.6f,%.6f,0,%d,%.10f,2008-10-%02d,%02d:%02d:%02d\r\n", lat, lon, feet, day,
      24 + int(seconds / 86400), int(seconds / 3600) % 24, int(seconds / 60) % 60, int(seconds) % 60
    step = 1 + int(rand() * 5); km = step * (2 + 4 * rand()) / 3600
    lat += km * (0.5 + rand()) / 2 / 111.19; lon += km * (0.5 + rand()) / 2 / 85.2
    feet += int((rand() - 0.5) * 6); day += step / 86400
  }
}' > "$1"
