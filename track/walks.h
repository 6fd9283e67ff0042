// The walks of a track file: a logger's file may hold several days, or several walks, and each
// is measured and shown on its own. A walk ends where two consecutive fixes lie the walk gap
// apart or more in time, in either direction.
#pragma once

#include "track/track_table.h"

struct Track;

// Eight hours: a night, or a day between two walks; no pause within a walk lasts that long.
inline constexpr double kDefaultWalkGapHours = 8;

// Every walk but one of lone fixes has two fixes or more, so a table holds at most half its
// entries in walks.
inline constexpr int kMaxWalks = kMaxTrackPoints / 2;

// A walk: the table's entries first .. first + count - 1.
struct TrackWalk {
  int first;
  int count;
};

// The first n entries taken as one walk, as a file of one walk has them.
inline TrackWalk FirstEntries(int n) {
  return TrackWalk{0, n};
}

// Sets how far apart in time two fixes end a walk (|dateDays[i] - dateDays[i-1]| x 24 >= hours);
// 0 (or less, or not a number) never ends one. Kept by the track for all its loads.
void SetWalkGap(Track& track, double hours);

// Parses the --walk-gap argument: a number of hours, 0 or more. False when it is none.
bool ParseWalkGap(const char* text, double* hours);

// The day counts of two consecutive fixes lie the walk gap apart or more exactly where
// |dateDays[i] - dateDays[i-1]| >= this: the smallest difference whose hours (x 24) reach the
// gap. Not a number without a gap, which no difference reaches.
double WalkGapDays(const Track& track);

// Walk k of the track's last ComputeTrackMetrics, 0 <= k < walkCount.
TrackWalk WalkOfTrack(const Track& track, int k);
