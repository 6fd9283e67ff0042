// trackchart-export --by: the walks of the run summed by period, as CSV rows or as one season
// chart.
#pragma once

#include "tools/export_options.h"

// The season of the run into its output; the exit status.
int WriteSeason(const Options& options);
