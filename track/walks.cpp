#include "track/walks.h"

#include <cmath>
#include <cstdlib>

#include "track/track.h"
#include "track/track_metrics.h"

void SetWalkGap(Track& track, double hours) {
  track.walkGapHours = hours > 0 ? hours : 0;
}

bool ParseWalkGap(const char* text, double* hours) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || !(value >= 0) || std::isinf(value)) return false;
  *hours = value;
  return true;
}

void FindWalks(Track& track, int n) {
  const double gap = track.walkGapHours;
  const TrackPoint* table = track.table;
  TrackWalk* walks = track.walks;
  int count = 0;
  int lone = 0;
  int start = 0;
  // Each run between two gaps (or an end) is a walk; a run of one fix is held back as lone.
  for (int i = 1; i <= n; ++i) {
    if (i < n &&
        !(gap > 0 && std::fabs(table[i].dateDays - table[i - 1].dateDays) * kHoursPerDay >= gap)) {
      continue;
    }
    if (i - start >= 2) {
      walks[count++] = TrackWalk{start, i - start};
    } else {
      ++lone;
    }
    start = i;
  }
  if (count == 0) {
    // No walk of two fixes: the file is one walk, its lone fixes and all.
    walks[0] = FirstEntries(n);
    count = 1;
    lone = 0;
  }
  track.walkCount = count;
  track.loneFixesLeftOut = lone;
}

TrackWalk WalkOfTrack(const Track& track, int k) {
  return track.walks[k];
}
