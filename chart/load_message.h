// What went wrong with a load of a track, in the words every program says it with.
#pragma once

#include <string>

#include "track/track_reader.h"

// "cannot open: REASON", "not a regular file" or "cannot read: REASON", REASON as the C library
// names the error; empty for a load that read the file.
std::string LoadProblem(const TrackLoad& load);
