#include "track/track_table.h"

#include <cstring>

#include "track/track_reader.h"

TrackPoint TrackTable[kMaxTrackPoints];

namespace {

int entriesUsed = 0;  // entries 0 .. entriesUsed-1 may have been written since the last clear

}  // namespace

void NoteTrackEntriesUsed(int count) {
  if (count > entriesUsed) entriesUsed = count;
}

void ClearTrackTable() {
  std::memset(TrackTable, 0, sizeof TrackTable[0] * static_cast<std::size_t>(entriesUsed));
  entriesUsed = 0;
  ForgetLastLoad();
}
