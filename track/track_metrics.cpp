#include "track/track_metrics.h"

#include <cmath>

#include "track/track_table.h"

double DegreesToRadians(double x) {
  return x * kPi / 180;
}

void ComputeTrackMetrics(int n) {
  TrackPoint& first = TrackTable[0];
  first.segmentKm = 0;
  first.distanceKm = 0;
  first.elapsedHours = 0;
  first.speedKmh = 0;
  if (n <= 1) return;

  double runningKm = 0;
  double previousPhi = DegreesToRadians(first.latitudeDeg);
  double previousSin = std::sin(previousPhi);
  double previousCos = std::cos(previousPhi);
  for (int i = 1; i < n; ++i) {
    const TrackPoint& previous = TrackTable[i - 1];
    TrackPoint& point = TrackTable[i];
    double phi = DegreesToRadians(point.latitudeDeg);
    double sinPhi = std::sin(phi);
    double cosPhi = std::cos(phi);
    const double deltaLambda = DegreesToRadians(previous.longitudeDeg - point.longitudeDeg);
    const bool restart = point.segmentCode == kRestartCode;
    if (restart || (point.latitudeDeg == previous.latitudeDeg &&
                    point.longitudeDeg == previous.longitudeDeg)) {
      point.segmentKm = 0;
    } else {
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
    // A restart's pause was spent standing: its time counts at speed 0.
    point.speedKmh = restart ? 0
                             : (point.distanceKm - previous.distanceKm) /
                                   (point.elapsedHours - previous.elapsedHours);
    previousSin = sinPhi;
    previousCos = cosPhi;
  }
}
