#include "track/track_metrics.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "track/rounded_trig.h"
#include "track/track.h"

namespace {

// The cosines of the longitude steps already met in one computation, by the bits of the step.
// Fixes logged at a walker's pace repeat the same few steps of their last decimal again and
// again, so most cosines are found here; what is found is the cosine's own result for the same
// argument, bit for bit. A slot holds its argument's bits exclusive-or kNoStep, so that a slot of
// zeros holds the bits of a signalling NaN: no arithmetic result, so never an argument. A cosine
// is read only where its slot's bits were written with it.
constexpr int kMemoSlotBits = 10;
constexpr std::size_t kMemoSlots = std::size_t{1} << kMemoSlotBits;
struct CosineMemo {
  std::uint64_t maskedBits[kMemoSlots] = {};
  double cosine[kMemoSlots];
};
constexpr std::uint64_t kNoStep = 0x7FF0'0000'0000'0001;

// The arc of the cosine sum, held to [-1, 1], in km.
double KmOfCosine(double c) {
  if (c > 1) {
    c = 1;
  } else if (c < -1) {
    c = -1;
  }
  return TrackAcos(c) * kEarthRadiusKm;
}

double MemoCosine(CosineMemo& memo, double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::size_t slot = (bits * 0x9E37'79B9'7F4A'7C15) >> (64 - kMemoSlotBits);  // top bits
  if (memo.maskedBits[slot] == (bits ^ kNoStep)) return memo.cosine[slot];
  const double cosine = TrackCos(x);
  memo.maskedBits[slot] = bits ^ kNoStep;
  memo.cosine[slot] = cosine;
  return cosine;
}

}  // namespace

double DegreesToRadians(double x) {
  return x * kPi / 180;
}

namespace {

void ClearDerived(TrackPoint& point) {
  point.segmentKm = 0;
  point.distanceKm = 0;
  point.elapsedHours = 0;
  point.speedKmh = 0;
}

// The metrics of the n entries from table on, measured as a track of their own.
void MeasureWalk(TrackPoint* const table, int n, CosineMemo& memo) {
  TrackPoint& first = table[0];
  ClearDerived(first);
  if (n <= 1) return;

  double runningKm = 0;
  double phi = DegreesToRadians(first.latitudeDeg);
  double sinPhi;
  double cosPhi;
  TrackSinCos(phi, &sinPhi, &cosPhi);
  for (int i = 1; i < n; ++i) {
    const TrackPoint& previous = table[i - 1];
    TrackPoint& point = table[i];
    const double previousSin = sinPhi;
    const double previousCos = cosPhi;
    // At the same latitude the sine and cosine are those already at hand, bit for bit.
    bool samePlace = false;
    if (point.latitudeDeg != previous.latitudeDeg) {
      phi = DegreesToRadians(point.latitudeDeg);
      TrackSinCos(phi, &sinPhi, &cosPhi);
    } else {
      samePlace = point.longitudeDeg == previous.longitudeDeg;
    }
    // A restart's stretch covers no distance: its pause counts at speed 0.
    if (samePlace || point.segmentCode == kRestartCode) {
      point.segmentKm = 0;
    } else {
      const double deltaLambda = DegreesToRadians(previous.longitudeDeg - point.longitudeDeg);
      double c = MemoCosine(memo, deltaLambda) * (previousCos * cosPhi) + (previousSin * sinPhi);
      point.segmentKm = KmOfCosine(c);
    }
    runningKm = runningKm + point.segmentKm;
    point.distanceKm = runningKm;
    point.elapsedHours = (point.dateDays - first.dateDays) * kHoursPerDay;
    point.speedKmh =
        (point.distanceKm - previous.distanceKm) / (point.elapsedHours - previous.elapsedHours);
  }
}

}  // namespace

void ComputeTrackMetrics(Track& track, int n) {
  FindWalks(track, n);
  TrackPoint* const table = track.table;
  ClearDerived(table[0]);
  CosineMemo memo;  // for every walk: a slot holds a cosine of its own argument
  // Each walk is measured as if it were the whole track; a lone fix left out has no metrics.
  int next = 0;
  for (int k = 0; k < track.walkCount; ++k) {
    const TrackWalk walk = track.walks[k];
    for (; next < walk.first; ++next) ClearDerived(table[next]);
    MeasureWalk(table + walk.first, walk.count, memo);
    next = walk.first + walk.count;
  }
  for (; next < n; ++next) ClearDerived(table[next]);
}

double StraightKm(const TrackPoint& from, const TrackPoint& to) {
  if (from.latitudeDeg == to.latitudeDeg && from.longitudeDeg == to.longitudeDeg) return 0;
  double sin1;
  double cos1;
  double sin2;
  double cos2;
  TrackSinCos(DegreesToRadians(from.latitudeDeg), &sin1, &cos1);
  TrackSinCos(DegreesToRadians(to.latitudeDeg), &sin2, &cos2);
  const double deltaLambda = DegreesToRadians(from.longitudeDeg - to.longitudeDeg);
  return KmOfCosine(TrackCos(deltaLambda) * (cos1 * cos2) + (sin1 * sin2));
}

int FirstFixBackInTime(const Track& track, TrackWalk walk) {
  const TrackPoint* table = track.table + walk.first;
  for (int i = 1; i < walk.count; ++i) {
    if (table[i].dateDays < table[i - 1].dateDays) return walk.first + i;
  }
  return -1;
}
