#!/usr/bin/env bash
# Writes the sample season into DIR: 36 walks of a made-up walker from March to May 2024, one
# every two or three days, a fix every 30 seconds, the pace changing as the walker grows fitter.
# usage: make_season_walks.sh DIR
set -euo pipefail
mkdir -p "$1"
awk -v dir="$1" 'BEGIN {
  srand(7)
  day = 45352  # 2024-03-01
  for (w = 1; w <= 36; w++) {
    day += 2 + (w % 2)
    file = sprintf("%s/walk%02d.plt", dir, w)
    printf "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n" > file
    printf "Reserved 3\r\n0,2,255,Walk,0,0,2,8421376\r\n0\r\n" > file
    lat = 39.95 + rand() / 20; lon = 116.3 + rand() / 20
    t = day + 0.3 + rand() / 10  # in the morning, UTC
    fixes = 120 + int(rand() * 240)  # one to three hours
    pace = 2.5 + w / 12  # km/h, growing
    for (i = 0; i < fixes; i++) {
      printf "%.6f,%.6f,0,%d,%.10f\r\n", lat, lon, 150 + int(rand() * 30), t > file
      speed = pace + (rand() - 0.5) * 4
      if (rand() < 0.08) speed = rand() * 0.4  # a rest
      if (speed < 0) speed = 0
      lat += speed * (30 / 3600) / 111.195
      t += 30 / 86400
    }
    close(file)
  }
}'
