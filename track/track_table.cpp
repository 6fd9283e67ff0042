#include "track/track_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "track/track.h"

TrackHolder NewTrack() {
  void* memory = std::calloc(1, sizeof(Track));
  if (memory == nullptr) throw std::bad_alloc();
  // The table and the band totals have no initialiser: they keep calloc's zeros.
  return TrackHolder(new (memory) Track);
}

void TrackDeleter::operator()(Track* track) const {
  track->~Track();
  std::free(track);
}

void ClearTrackTable(Track& track) {
  std::memset(track.table, 0, sizeof track.table[0] * static_cast<std::size_t>(track.entriesUsed));
  track.entriesUsed = 0;
  ForgetLastLoad(track);
}
