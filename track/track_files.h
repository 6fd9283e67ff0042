// The files a load reads, as each system opens and reads them. Declared here for the reader and
// made in platform/ (linux/posix/track_files.cpp, windows/track_files.cpp), beside the rest of each
// system's file access: the track core itself includes no system header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "track/track_reader.h"

// A file open for reading: a descriptor on Linux, a HANDLE on Windows.
using TrackFileHandle = std::intptr_t;

// Opens path for reading if it is a regular file: true when it is open; otherwise false, with
// the reason in *refused (kTrackOpenFailed or kTrackNotRegular) and the error of the failing
// call in *error (errno; Windows: GetLastError). Nothing here waits for a writer or a device: a
// FIFO without a writer opens at once and is refused. No memory is allocated.
bool OpenTrackFile(const char* path, TrackFileHandle* file, TrackLoadStatus* refused, int* error);
// Bytes read into buffer, at most size: 0 at the end of the file, -1 on a read error, with its
// error in *error.
long ReadTrackFile(TrackFileHandle file, char* buffer, std::size_t size, int* error);
void CloseTrackFile(TrackFileHandle file);
