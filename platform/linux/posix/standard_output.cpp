// Standard output without waiting. A pipe or a terminal is written through a descriptor of our
// own, opened anew on the same pipe or terminal in non-blocking mode, so that the mode of the
// descriptor we share with the parent (a shell's terminal) never changes. A socket is written
// with a non-blocking send; a file or block device does not keep a writer waiting.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_output.h"

namespace {

struct Output {
  int descriptor;
  bool socket;
};

Output OpenOutput() {
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) return {-1, false};
  if (S_ISSOCK(info.st_mode)) return {STDOUT_FILENO, true};
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) return {own, false};
  }
  return {STDOUT_FILENO, false};
}

const Output& StandardOutput() {
  static const Output output = OpenOutput();
  return output;
}

}  // namespace

std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size) {
  const Output& output = StandardOutput();
  if (output.descriptor < 0) return size;
  std::size_t taken = 0;
  while (taken < size) {
    ssize_t wrote = output.socket ? send(output.descriptor, bytes + taken, size - taken,
                                         MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : write(output.descriptor, bytes + taken, size - taken);
    if (wrote > 0) {
      taken += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return size;  // gone or failed: the rest is lost
    }
  }
  return taken;
}

bool StandardOutputReady(int timeoutMs) {
  const Output& output = StandardOutput();
  if (output.descriptor < 0) return true;
  pollfd ready{output.descriptor, POLLOUT, 0};
  return poll(&ready, 1, timeoutMs) != 0;  // an error says what a write will say: go on
}
