// Track files on Linux: opened without waiting, refused unless regular, read with read(2).
#include "track/track_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool OpenTrackFile(const char* path, TrackFileHandle* file, TrackLoadStatus* refused, int* error) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before fstat could
  // tell that it is no regular file.
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    *error = errno;
    *refused = kTrackOpenFailed;
    return false;
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    *error = errno;
    // errno is saved first, since close may overwrite it.
    close(descriptor);
    *refused = kTrackOpenFailed;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    close(descriptor);
    *refused = kTrackNotRegular;
    return false;
  }
  *file = descriptor;
  return true;
}

// Returns what one read gives, possibly fewer bytes than size, 0 at the end of the file, or -1
// with *error set; an interrupted read is tried again.
long ReadTrackFile(TrackFileHandle file, char* buffer, std::size_t size, int* error) {
  for (;;) {
    ssize_t got = read(static_cast<int>(file), buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

void CloseTrackFile(TrackFileHandle file) {
  close(static_cast<int>(file));
}
