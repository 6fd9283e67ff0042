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

// Where a span starts: its fix, the largest cosine of the latitudes within kSpanKm of it, and
// the sine and cosine of its latitude once they were needed.
struct Anchor {
  int index;
  double latitudeDeg;
  double longitudeDeg;
  double cosineBound;
  bool trigKnown;
  LatitudeTrig trig;
};

// A latitude within kSpanKm differs by less than 2e-6 radians, and cosines by no more.
Anchor AnchorWith(const TrackPoint* table, int index, double cosine, bool trigKnown,
                  LatitudeTrig trig) {
  const TrackPoint& point = table[index];
  const double bound = cosine + 2e-6;
  return Anchor{index, point.latitudeDeg, point.longitudeDeg, bound < 1 ? bound : 1, trigKnown,
                trig};
}

Anchor AnchorAt(const TrackPoint* table, int index) {
  return AnchorWith(table, index, std::cos(table[index].latitudeDeg * (kPi / 180)), false, {});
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

// StraightKm from the anchor to the fix, whose latitude's sine and cosine are given.
double FromAnchorKm(const TrackPoint* table, Anchor& anchor, const TrackPoint& point,
                    LatitudeTrig trig) {
  if (!anchor.trigKnown) {
    anchor.trig = LatitudeTrigOf(table[anchor.index]);
    anchor.trigKnown = true;
  }
  return StraightKmWith(table[anchor.index], anchor.trig, point, trig);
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
void CloseSpan(const TrackPoint* table, Anchor& anchor, int end, MovingTime& moving) {
  if (end <= anchor.index) return;
  const TrackPoint& point = table[end];
  JudgeSpan(table, anchor.index, end, FromAnchorKm(table, anchor, point, LatitudeTrigOf(point)),
            moving);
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
      CloseSpan(table, anchor, i - 1, moving);
      anchor = AnchorAt(table, i);
      continue;
    }
    if (StillNear(anchor, point)) continue;
    const LatitudeTrig trig = LatitudeTrigOf(point);
    const double straightKm = FromAnchorKm(table, anchor, point, trig);
    if (straightKm >= kSpanKm) {
      JudgeSpan(table, anchor.index, i, straightKm, moving);
      anchor = AnchorWith(table, i, trig.cosine, true, trig);  // the next span starts here
    }
  }
  CloseSpan(table, anchor, walk.count - 1, moving);
  return moving;
}
