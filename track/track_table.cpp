#include "track/track_table.h"

#include <cstring>

#include "track/track.h"

void ClearTrackTable(Track& track) {
  std::memset(track.table, 0, sizeof track.table[0] * static_cast<std::size_t>(track.entriesUsed));
  track.entriesUsed = 0;
  ForgetLastLoad(track);
}
