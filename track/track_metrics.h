// Segment lengths, running distance, elapsed hours and speeds of the loaded track.
#pragma once

struct Track;

inline constexpr double kEarthRadiusKm = 6371.004;
// Eight digits, not the full double: files and other programs depend on the distances staying
// bit for bit what this value gives.
inline constexpr double kPi = 3.1415926;
inline constexpr double kHoursPerDay = 24;

// x * 3.1415926 / 180, the product first.
double DegreesToRadians(double x);

// Fills segmentKm, distanceKm, elapsedHours and speedKmh of the track's entries 0 .. n-1 from
// latitudeDeg, longitudeDeg, dateDays and segmentCode. Distances are great circles by the
// spherical law of cosines; the cosine sum is held to [-1, 1] so that a sum that rounds past 1
// measures 0 km instead of not-a-number. Two fixes at the same latitude and longitude are 0 km
// apart, whatever the sum rounds to. The stretch that ends at a restart (segmentCode 1, from the
// second fix on) covers 0 km at speed 0: the logger was off, and its time counts as standing.
void ComputeTrackMetrics(Track& track, int n);

// The first of entries 1 .. n-1 whose dateDays lies before the entry before it (time runs
// backwards there: hours, shares and speeds go negative); -1 when time never does.
int FirstFixBackInTime(const Track& track, int n);
