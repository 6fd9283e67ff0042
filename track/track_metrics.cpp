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

// The metrics of the entries from table on, up to n of them, measured as a track of their own
// until the walk ends: at the first fix whose day count lies gapDays or more from the one before
// it (never where gapDays is not a number). Returns the entries measured, 1 at least.
int MeasureWalk(TrackPoint* const table, int n, double gapDays, CosineMemo& memo) {
  const double nearGapHours = gapDays * kHoursPerDay / 2;  // not a number without a gap
  TrackPoint& first = table[0];
  ClearDerived(first);
  if (n <= 1) return n;

  double runningKm = 0;
  double phi = DegreesToRadians(first.latitudeDeg);
  double sinPhi;
  double cosPhi;
  TrackSinCos(phi, &sinPhi, &cosPhi);
  const TrackPoint* const end = table + n;
  for (TrackPoint* at = table + 1; at != end; ++at) {
    const TrackPoint& previous = at[-1];
    TrackPoint& point = *at;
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
    const double hours = point.elapsedHours - previous.elapsedHours;
    point.speedKmh = (point.distanceKm - previous.distanceKm) / hours;
    // The walk ends before this fix where the day counts lie the gap apart: what was just
    // written of it is written again as the next walk's first. Within a walk every step is
    // shorter than the gap, so the hours since its first fix stay small and the step in hours
    // is within far less than half the gap of the step in day counts: only a step of half the
    // gap or more needs the day counts compared. (A step of no number of hours is one of day
    // counts that are no numbers, or infinite both: no gap either.)
    if (std::fabs(hours) >= nearGapHours &&
        std::fabs(point.dateDays - previous.dateDays) >= gapDays) {
      return static_cast<int>(at - table);
    }
  }
  return n;
}

}  // namespace

void ComputeTrackMetrics(Track& track, int n) {
  TrackPoint* const table = track.table;
  ClearDerived(table[0]);
  CosineMemo memo;  // for every walk: a slot holds a cosine of its own argument
  // Each run of fixes between two gaps is measured as if it were the whole track; a run of one
  // fix is a lone fix, left out, with zeros. Where every run is lone, the file is one walk, its
  // lone fixes and all: measured again without a gap.
  int walks = 0;
  int lone = 0;
  for (double gapDays = WalkGapDays(track);; gapDays = std::nan("")) {
    walks = 0;
    lone = 0;
    for (int start = 0; start < n;) {
      const int count = MeasureWalk(table + start, n - start, gapDays, memo);
      if (count >= 2) {
        track.walks[walks++] = TrackWalk{start, count};
      } else {
        ++lone;
      }
      start += count;
    }
    if (walks > 0 || std::isnan(gapDays)) break;
  }
  if (walks == 0) {
    // One fix, or none.
    track.walks[walks++] = FirstEntries(n);
    lone = 0;
  }
  track.walkCount = walks;
  track.loneFixesLeftOut = lone;
}

LatitudeTrig LatitudeTrigOf(const TrackPoint& point) {
  LatitudeTrig trig;
  TrackSinCos(DegreesToRadians(point.latitudeDeg), &trig.sine, &trig.cosine);
  return trig;
}

double StraightKmWith(const TrackPoint& from, LatitudeTrig fromTrig, const TrackPoint& to,
                      LatitudeTrig toTrig) {
  if (from.latitudeDeg == to.latitudeDeg && from.longitudeDeg == to.longitudeDeg) return 0;
  const double deltaLambda = DegreesToRadians(from.longitudeDeg - to.longitudeDeg);
  return KmOfCosine(TrackCos(deltaLambda) * (fromTrig.cosine * toTrig.cosine) +
                    (fromTrig.sine * toTrig.sine));
}

double StraightKm(const TrackPoint& from, const TrackPoint& to) {
  return StraightKmWith(from, LatitudeTrigOf(from), to, LatitudeTrigOf(to));
}

int FirstFixBackInTime(const Track& track, TrackWalk walk) {
  const TrackPoint* table = track.table + walk.first;
  for (int i = 1; i < walk.count; ++i) {
    if (table[i].dateDays < table[i - 1].dateDays) return walk.first + i;
  }
  return -1;
}
