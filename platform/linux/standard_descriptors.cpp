#include "platform/linux/standard_descriptors.h"

#include <fcntl.h>

void OpenMissingStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // Descriptors are handed out lowest first: the closed one is the one that opens.
    if (fcntl(descriptor, F_GETFD) == -1) {
      open("/dev/null", (descriptor == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    }
  }
}
