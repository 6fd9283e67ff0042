// What trackchart-export is asked to do.
#pragma once

#include <string>
#include <vector>

#include "track/season.h"
#include "track/walks.h"

struct Options {
  bool stats = false;
  bool byPeriod = false;  // --by was given
  PeriodKind period = PeriodKind::kMonth;
  bool svg = false;
  bool sized = false;  // --size was given
  int width = 800;
  int height = 600;
  int jobs = 1;  // workers of a batch: --jobs, else the processors
  int walk = 0;  // --walk K: only the K-th walk of each file (from 1); 0 for every walk
  double walkGapHours = kDefaultWalkGapHours;  // --walk-gap
  std::string out;
  std::vector<std::string> tracks;
};
