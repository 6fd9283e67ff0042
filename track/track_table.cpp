#include "track/track_table.h"

#include <cstring>

TrackPoint TrackTable[kMaxTrackPoints];

void ClearTrackTable() {
  std::memset(TrackTable, 0, sizeof TrackTable);
}
