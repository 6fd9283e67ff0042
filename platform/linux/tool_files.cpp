#include "platform/tool_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/linux/standard_descriptors.h"

const char kFolderSeparators[] = "/";
const char kFolderEnding[] = "/";
const char kCsvFileStart[] = "";
const bool kNamesHoldQuotes = true;

bool IsHelpSwitch(const std::string& argument) {
  return argument == "-h" || argument == "--help";
}

namespace {

bool outputClosed = false;

// The signals that end a tool early, and the unique file under way when one comes: its name,
// or an empty one. The handler reads it, so it changes only while they are blocked.
// Every signal whose default action ends the process, but the faults a program raises on itself
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, left to their default handling and the
// sanitizers) and SIGXFSZ, which the tools ignore; the real-time signals are added at start.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGPIPE, SIGABRT, SIGPOLL,   SIGPWR,  SIGSTKFLT};

// Calls take(signal) for every ending signal, the real-time ones among them.
template <typename Take>
void ForEachEndingSignal(Take take) {
  for (int signal : kEndingSignals) take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
}
char pendingFile[4096];

void RemovePendingAndEnd(int signal) {
  if (pendingFile[0] != '\0') unlink(pendingFile);
  // Ended as the signal would have ended the process: its status tells the shell which.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Blocks the ending signals while it lives.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    ForEachEndingSignal([&](int signal) { sigaddset(&held, signal); });
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void SetPending(const std::string& path) {
  std::size_t length = path.size() < sizeof pendingFile - 1 ? path.size() : 0;
  std::memcpy(pendingFile, path.data(), length);
  pendingFile[length] = '\0';
}

mode_t CreationMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

}  // namespace

void PrepareToolProcess() {
  outputClosed = (OpenMissingStandardDescriptors() & (1 << STDOUT_FILENO)) != 0;
  std::signal(SIGXFSZ, SIG_IGN);
  ForEachEndingSignal([](int signal) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) return;  // as nohup leaves SIGHUP: it stays ignored
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  });
}

bool StandardOutputIsClosed() {
  return outputClosed;
}

int ErrnoOfSystemError(int error) {
  return error;
}

std::vector<std::string> ToolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void ShowWindowUsage(const char*, const char* usage) {
  std::fputs(usage, stdout);
}

namespace {

std::vector<std::string> windowArguments;

}  // namespace

std::vector<std::string> WindowArguments() {
  return windowArguments;
}

void SetWindowArguments(std::vector<std::string> arguments) {
  windowArguments = std::move(arguments);
}

void ShowWindowProblem(const char* title, const char* problem) {
  std::fprintf(stderr, "%s: %s\n", title, problem);
}

std::FILE* OpenForWriting(const std::string& path) {
  return std::fopen(path.c_str(), "wb");
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsOtherThanRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

std::FILE* CreateUniqueFile(std::string* path, int* error) {
  EndingSignalsHeld held;
  int descriptor = mkstemp(path->data());
  if (descriptor < 0) {
    *error = errno;
    return nullptr;
  }
  // mkstemp makes the file readable by its owner alone; a chart gets a new file's permissions.
  // Where the file system cannot give them (some refuse), the chart is still written, and the
  // permissions it keeps are said.
  if (fchmod(descriptor, CreationMode()) != 0) {
    const std::string name = path->substr(0, path->rfind('.'));  // without the unique ending
    std::fprintf(stderr,
                 "%s: %s: cannot give the file the usual permissions (%s): only its owner may "
                 "read it\n",
                 program_invocation_short_name, name.c_str(), std::strerror(errno));
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    *error = errno;
    close(descriptor);
    unlink(path->c_str());
    return nullptr;
  }
  SetPending(*path);
  return file;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  EndingSignalsHeld held;
  int error = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (error == 0) SetPending("");
  return error;
}

void DiscardUniqueFile(const std::string& path) {
  EndingSignalsHeld held;
  unlink(path.c_str());
  SetPending("");
}

std::string NameKey(const std::string& path) {
  return path;
}

FileIdentity IdentifyFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {false, 0, 0, NameKey(path)};
  return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          NameKey(path)};
}

bool StandardOutputIsFile(const std::string& path) {
  struct stat output;
  struct stat file;
  return fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &file) == 0 &&
         output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) != 0;
}

bool LocalDateOf(std::int64_t unixSeconds, LocalDate* date) {
  static const bool zoneRead = (tzset(), true);
  (void)zoneRead;
  const std::time_t moment = static_cast<std::time_t>(unixSeconds);
  if (static_cast<std::int64_t>(moment) != unixSeconds) return false;  // beyond a 32-bit time_t
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return false;
  *date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
  return true;
}
