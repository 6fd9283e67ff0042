// What trackchart-export is asked to do.
#pragma once

#include <string>
#include <vector>

#include "track/season.h"

struct Options {
  bool stats = false;
  bool byPeriod = false;  // --by was given
  PeriodKind period = PeriodKind::kMonth;
  bool svg = false;
  bool sized = false;  // --size was given
  int width = 800;
  int height = 600;
  int jobs = 1;  // workers of a batch: --jobs, else the processors
  std::string out;
  std::vector<std::string> tracks;
};
