// GBK characters decoded with the C library's iconv, for the texts our layer draws and titles.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/notes.h"
#include "platform/text_cells.h"

namespace {

// The GBK decoder, opened once; (iconv_t)-1, said once on standard error with the reason, when
// it cannot be opened. Only a missing conversion (EINVAL) is the C library's to mend.
iconv_t GbkDecoder() {
  static iconv_t decoder = [] {
    iconv_t opened = iconv_open("UTF-8", "GBK");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
      int error = errno;
      // The C library says "no such conversion" too when it could not open its modules for
      // want of a file descriptor, or of memory to map them into: that is named instead.
      if (error == EINVAL) {
        int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
          close(probe);
        } else if (errno == EMFILE || errno == ENFILE) {
          error = errno;
        }
        void* volatile room = std::malloc(std::size_t{4} << 20);  // a module and its tables
        if (room == nullptr) error = ENOMEM;
        std::free(room);
      }
      PlatformNote("%s: cannot decode the GBK captions (iconv_open: %s), they show as '?'%s\n",
                   program_invocation_short_name, std::strerror(error),
                   error == EINVAL ? "; install the C library's character set modules (package "
                                     "libc6)"
                                   : "");
    }
    return opened;
  }();
  return decoder;
}

}  // namespace

int DecodeGbkPair(const char* pair, char* utf8) {
  iconv_t decoder = GbkDecoder();
  if (decoder == reinterpret_cast<iconv_t>(-1)) {
    utf8[0] = '?';  // no decoder: one '?' for the whole character
    return 1;
  }
  // A decoder keeps its state between calls: one thread at a time (pictures are drawn on
  // several).
  static std::mutex decoding;
  const std::lock_guard<std::mutex> held(decoding);
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(pair);
  std::size_t left = 2;
  char* out = utf8;
  std::size_t room = 4;
  if (iconv(decoder, &in, &left, &out, &room) == static_cast<std::size_t>(-1) || left != 0) {
    return 0;
  }
  return static_cast<int>(out - utf8);
}
