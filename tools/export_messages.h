// What trackchart-export says on standard error: reasons, usage errors and the progress line,
// each on a line of its own.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kUsageStatus = 2;

// What is said of a walk whose first fix has no date the outputs can write.
inline constexpr char kNoStartTime[] =
    "no start time (its first fix has no date from year 1 to 9999)";

// A text with its folder endings (written @) as the system writes them.
std::string WithFolderEndings(std::string text);

// The usage lines.
std::string Usage();

// Writes to standard error, on a line of its own: a progress line that is shown goes first.
// While the calling thread holds its messages (HoldMessages), they are added to its holder
// instead, to be said in their turn.
#if defined(__MINGW32__)
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
void Say(const char* format, ...);

// "trackchart-export: NAME: WHAT[: the reason of error]", error an errno value or 0 for none.
void Report(const std::string& name, const char* what, int error);

// Says the problem with the options (format with one %s for detail) and the usage; returns
// kUsageStatus.
int UsageError(const char* format, const char* detail);

// From now on the calling thread's messages go into holder; nullptr says them again.
void HoldMessages(std::string* holder);

// The line "DONE/TOTAL tracks" on standard error when it is a terminal and the batch has run for
// more than a second, over the one before; gone again when the progress ends.
struct Progress {
  std::size_t total;
  long long startMs;
  long long shownMs = 0;
  bool terminal;
};
Progress StartProgress(std::size_t total);
void ShowProgress(Progress& progress, std::size_t done);
void EndProgress(Progress& progress);
