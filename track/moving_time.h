// The time a walk was moving, told by place and time rather than stretch by stretch: a fix that
// wanders a few metres around a walker at rest (GPS jitter) is not walking, and a fix repeated
// while walking is not a stop.
#pragma once

#include "track/walks.h"

struct Track;

// A span is the stretches from a fix (its anchor) to the first later fix that lies this far
// from it in a straight line, or more.
inline constexpr double kSpanKm = 0.010;
// A span is moving when its straight-line km reach this speed over its hours.
inline constexpr double kMovingKmh = 0.5;

struct MovingTime {
  double hours;  // the hours of the stretches of the moving spans, added in order
  double km;     // their km, added in order
};

// The walk cut into spans, each judged moving or not; the stretch that ends at a restart is
// stopped, and closes the span before it (judged by its own fixes), as the walk's end closes the
// span still open. The walk's metrics must have been computed.
MovingTime MovingTimeOfWalk(const Track& track, TrackWalk walk);
