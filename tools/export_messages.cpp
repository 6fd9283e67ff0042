#include "tools/export_messages.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/tool_files.h"

namespace {

// The length of the progress line on standard error; 0 while none is shown. Only the thread
// that runs the batch shows it or says anything.
std::size_t progressShown = 0;

// Where the calling thread's messages go instead of standard error, if anywhere.
thread_local std::string* heldMessages = nullptr;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// format with its arguments, as vsnprintf writes it.
std::string FormattedV(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();  // the terminating zero
  }
  return text;
}

std::string Formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormattedV(format, arguments);
  va_end(arguments);
  return text;
}

void ClearProgressLine() {
  if (progressShown > 0) {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressShown), "");
    progressShown = 0;
  }
}

}  // namespace

std::string WithFolderEndings(std::string text) {
  std::replace(text.begin(), text.end(), '@', kFolderEnding[0]);
  return text;
}

std::string Usage() {
  return WithFolderEndings(
      "usage: trackchart-export [--size WxH] [WALKS] [-o OUT.png|OUT.svg] [--] [TRACK]\n"
      "       trackchart-export [--size WxH] [--svg] [WALKS] [-j N] -o DIR@ [--] TRACK...\n"
      "       trackchart-export --stats [WALKS] [-j N] [-o OUT.csv] [--] TRACK...\n"
      "       trackchart-export --by day|week|month|year [--stats] [WALKS] [-j N] [-o OUT] [--] "
      "TRACK...\n"
      "WALKS: [--walk-gap HOURS] [--walk K]\n");
}

void Say(const char* format, ...) {
  // Most messages fit a line on the stack: what is said when the memory has run out is said too.
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::string longer;
  const char* text = line;
  if (length >= static_cast<int>(sizeof line)) {
    try {
      longer = FormattedV(format, again);
      text = longer.c_str();
      length = static_cast<int>(longer.size());
    } catch (const std::bad_alloc&) {
      length = sizeof line - 1;  // what fits, as a line of its own
      line[length - 1] = '\n';
    }
  }
  va_end(again);
  if (length <= 0) return;
  if (heldMessages != nullptr) {
    try {
      heldMessages->append(text, static_cast<std::size_t>(length));
      return;
    } catch (const std::bad_alloc&) {
      // No room to hold it for its turn: said now rather than lost. A worker leaves the
      // progress line to the thread that shows it.
      WriteText(stderr, text, static_cast<std::size_t>(length));
      return;
    }
  }
  ClearProgressLine();
  WriteText(stderr, text, static_cast<std::size_t>(length));
}

void Report(const std::string& name, const char* what, int error) {
  Say("trackchart-export: %s: %s%s%s\n", name.c_str(), what, error != 0 ? ": " : "",
      error != 0 ? std::strerror(error) : "");
}

int UsageError(const char* format, const char* detail) {
  ClearProgressLine();
  const std::string text = "trackchart-export: " + Formatted(format, detail) + "\n" + Usage();
  WriteText(stderr, text.data(), text.size());
  return kUsageStatus;
}

void HoldMessages(std::string* holder) {
  heldMessages = holder;
}

Progress StartProgress(std::size_t total) {
  return Progress{total, NowMs(), 0, StandardErrorIsTerminal()};
}

void ShowProgress(Progress& progress, std::size_t done) {
  const long long now = NowMs();
  if (!progress.terminal || now - progress.startMs < 1000) return;
  if (progressShown > 0 && now - progress.shownMs < 100 && done != progress.total) return;
  std::string line = std::to_string(done) + "/" + std::to_string(progress.total) + " tracks";
  // Over a longer line shown before, blanks to its end.
  int blanks = progressShown > line.size() ? static_cast<int>(progressShown - line.size()) : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), blanks, "");
  std::fflush(stderr);
  progress.shownMs = now;
  progressShown = line.size() + static_cast<std::size_t>(blanks);
}

void EndProgress(Progress&) {
  // The line goes away again: blanks over it, on any terminal or console.
  ClearProgressLine();
}
