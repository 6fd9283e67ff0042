// What the platform layer has to say of its own on standard error (a time zone it does not know,
// a font that is missing, permissions it could not give): a line the program may take into its
// own messages, so that it comes in their order instead of between them.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Takes one whole line, its newline included.
using NoteSink = void (*)(const char* line);

inline void WriteNoteToStandardError(const char* line) {
  std::fputs(line, stderr);
}

inline std::atomic<NoteSink> noteSink{WriteNoteToStandardError};

// From now on the notes go to sink; nullptr writes them to standard error again.
inline void SetNoteSink(NoteSink sink) {
  noteSink.store(sink != nullptr ? sink : WriteNoteToStandardError);
}

// Says one line (format has its newline), cut at 1,023 bytes.
#if defined(__MINGW32__)
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
inline void
PlatformNote(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) >= sizeof line) line[sizeof line - 2] = '\n';
  noteSink.load()(line);
}
