#include "track/track_table.h"

TrackPoint TrackTable[kMaxTrackPoints];
