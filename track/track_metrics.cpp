#include "track/track_metrics.h"

#include <cmath>

#include "track/track.h"

double DegreesToRadians(double x) {
  return x * kPi / 180;
}

void ComputeTrackMetrics(Track& track, int n) {
  TrackPoint* const table = track.table;
  TrackPoint& first = table[0];
  first.segmentKm = 0;
  first.distanceKm = 0;
  first.elapsedHours = 0;
  first.speedKmh = 0;
  if (n <= 1) return;

  double runningKm = 0;
  double phi = DegreesToRadians(first.latitudeDeg);
  double sinPhi = std::sin(phi);
  double cosPhi = std::cos(phi);
  for (int i = 1; i < n; ++i) {
    const TrackPoint& previous = table[i - 1];
    TrackPoint& point = table[i];
    const double previousSin = sinPhi;
    const double previousCos = cosPhi;
    // At the same latitude the sine and cosine are those already at hand, bit for bit.
    bool samePlace = false;
    if (point.latitudeDeg != previous.latitudeDeg) {
      phi = DegreesToRadians(point.latitudeDeg);
      sinPhi = std::sin(phi);
      cosPhi = std::cos(phi);
    } else {
      samePlace = point.longitudeDeg == previous.longitudeDeg;
    }
    // A restart's stretch covers no distance: its pause counts at speed 0.
    if (samePlace || point.segmentCode == kRestartCode) {
      point.segmentKm = 0;
    } else {
      const double deltaLambda = DegreesToRadians(previous.longitudeDeg - point.longitudeDeg);
      double c = std::cos(deltaLambda) * (previousCos * cosPhi) + (previousSin * sinPhi);
      if (c > 1) {
        c = 1;
      } else if (c < -1) {
        c = -1;
      }
      point.segmentKm = std::acos(c) * kEarthRadiusKm;
    }
    runningKm = runningKm + point.segmentKm;
    point.distanceKm = runningKm;
    point.elapsedHours = (point.dateDays - first.dateDays) * kHoursPerDay;
    point.speedKmh =
        (point.distanceKm - previous.distanceKm) / (point.elapsedHours - previous.elapsedHours);
  }
}
