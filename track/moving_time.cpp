#include "track/moving_time.h"

#include <cmath>

#include "track/track.h"
#include "track/track_metrics.h"

namespace {

// Km per degree of a great circle, with the metrics' own pi.
constexpr double kKmPerDegree = kPi / 180 * kEarthRadiusKm;
// Below this the straight line is shorter than kSpanKm for certain: the cheap bound of
// StillNear is within a millionth of the great circle at these lengths, and the law of cosines
// within a few millimetres of it.
constexpr double kSurelyNearKm = kSpanKm * 0.99;

// Where a span starts: its fix, and the largest cosine of the latitudes within kSpanKm of it.
struct Anchor {
  int index;
  double latitudeDeg;
  double longitudeDeg;
  double cosineBound;
};

Anchor AnchorAt(const TrackPoint* table, int index) {
  const TrackPoint& point = table[index];
  // A latitude within kSpanKm differs by less than 2e-6 radians, and cosines by no more.
  const double bound = std::cos(point.latitudeDeg * (kPi / 180)) + 2e-6;
  return Anchor{index, point.latitudeDeg, point.longitudeDeg, bound < 1 ? bound : 1};
}

// Whether the fix lies closer to the anchor than kSurelyNearKm for certain, without a sine or a
// cosine: the haversine of the great circle is at most that of this flat bound. A longitude
// difference taken the long way round only makes the bound larger.
bool StillNear(const Anchor& anchor, const TrackPoint& point) {
  const double north = point.latitudeDeg - anchor.latitudeDeg;
  const double east = (point.longitudeDeg - anchor.longitudeDeg) * anchor.cosineBound;
  const double squareDegrees = north * north + east * east;
  constexpr double kNearDegrees = kSurelyNearKm / kKmPerDegree;
  return squareDegrees < kNearDegrees * kNearDegrees;
}

// Adds the stretches anchor+1 .. end to the moving time when the span they make moved:
// straightKm, from the anchor to end, at least kMovingKmh over its hours.
void JudgeSpan(const TrackPoint* table, int anchor, int end, double straightKm,
               MovingTime& moving) {
  if (!(straightKm >= kMovingKmh * (table[end].elapsedHours - table[anchor].elapsedHours))) {
    return;
  }
  for (int i = anchor + 1; i <= end; ++i) {
    moving.hours += table[i].elapsedHours - table[i - 1].elapsedHours;
    moving.km += table[i].segmentKm;
  }
}

// The same for a span that ends before it reached kSpanKm.
void CloseSpan(const TrackPoint* table, int anchor, int end, MovingTime& moving) {
  if (end > anchor) JudgeSpan(table, anchor, end, StraightKm(table[anchor], table[end]), moving);
}

}  // namespace

MovingTime MovingTimeOfWalk(const Track& track, TrackWalk walk) {
  MovingTime moving{0, 0};
  if (walk.count < 2) return moving;
  const TrackPoint* table = track.table + walk.first;
  Anchor anchor = AnchorAt(table, 0);
  for (int i = 1; i < walk.count; ++i) {
    const TrackPoint& point = table[i];
    if (point.segmentCode == kRestartCode) {
      // The logger was off: its stretch is stopped, and the span before it ends with it.
      CloseSpan(table, anchor.index, i - 1, moving);
      anchor = AnchorAt(table, i);
      continue;
    }
    if (StillNear(anchor, point)) continue;
    const double straightKm = StraightKm(table[anchor.index], point);
    if (straightKm >= kSpanKm) {
      JudgeSpan(table, anchor.index, i, straightKm, moving);
      anchor = AnchorAt(table, i);
    }
  }
  CloseSpan(table, anchor.index, walk.count - 1, moving);
  return moving;
}
