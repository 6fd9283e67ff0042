#include "track/walks.h"

#include <cmath>
#include <cstdlib>

#include "track/track.h"
#include "track/track_metrics.h"

void SetWalkGap(Track& track, double hours) {
  track.walkGapHours = hours > 0 ? hours : 0;
}

double WalkGapDays(const Track& track) {
  const double hours = track.walkGapHours;
  if (!(hours > 0) || std::isinf(hours)) return std::nan("");
  // x * 24 never decreases as x grows: the smallest x whose product reaches the gap decides
  // exactly as the product would.
  double days = hours / kHoursPerDay;
  while (days > 0 && std::nextafter(days, 0.0) * kHoursPerDay >= hours) {
    days = std::nextafter(days, 0.0);
  }
  while (days * kHoursPerDay < hours) days = std::nextafter(days, HUGE_VAL);
  return days;
}

bool ParseWalkGap(const char* text, double* hours) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || !(value >= 0) || std::isinf(value)) return false;
  *hours = value;
  return true;
}

TrackWalk WalkOfTrack(const Track& track, int k) {
  return track.walks[k];
}
