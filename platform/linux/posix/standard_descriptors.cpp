#include "platform/linux/posix/standard_descriptors.h"

#include <fcntl.h>

int OpenMissingStandardDescriptors() {
  int closed = 0;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // Descriptors are handed out lowest first: the closed one is the one that opens.
    if (fcntl(descriptor, F_GETFD) == -1) {
      closed |= 1 << descriptor;
      open("/dev/null", (descriptor == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    }
  }
  return closed;
}
