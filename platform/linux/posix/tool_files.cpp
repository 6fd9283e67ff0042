#include "platform/tool_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/linux/posix/standard_descriptors.h"
#include "platform/notes.h"

const char kFolderSeparators[] = "/";
const char kFolderEnding[] = "/";
const char kCsvFileStart[] = "";
const bool kNamesHoldQuotes = true;

void WriteText(std::FILE* stream, const char* utf8, std::size_t size) {
  std::fwrite(utf8, 1, size, stream);
}

bool IsHelpSwitch(const std::string& argument) {
  return argument == "-h" || argument == "--help";
}

namespace {

bool outputClosed = false;

// The signals that end a tool early: every signal whose default action ends the process, but the
// faults a program raises on itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, left to
// their default handling and the sanitizers) and SIGXFSZ, which the tools ignore; the real-time
// signals are added at start.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGPIPE, SIGABRT, SIGPOLL,   SIGPWR,  SIGSTKFLT};

// Calls take(signal) for every ending signal, the real-time ones among them.
template <typename Take>
void ForEachEndingSignal(Take take) {
  for (int signal : kEndingSignals) take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
}
// The unique files under way, for the handler of an ending signal to remove, a slot each: one
// for each thread that writes one at a time. The handler runs on the main thread only (workers
// block every signal) and never while that thread changes a slot (it blocks the ending signals
// meanwhile); workers change theirs by atomic steps, so that the handler reads whole names only.
constexpr int kPendingSlots = 256;
enum SlotState : int { kSlotFree, kSlotWritten, kSlotNamed, kSlotEnding };
struct PendingSlot {
  std::atomic<int> state;
  char path[4096];
};
PendingSlot pendingFiles[kPendingSlots];
// Set by the handler before it removes the files: no thread starts making another one.
std::atomic<bool> ending{false};
// Threads between starting to make a unique file and naming it in a slot.
std::atomic<int> creating{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads them");

// A worker whose process is ending waits for the end, with every signal blocked.
[[noreturn]] void AwaitTheEnd() {
  for (;;) pause();
}

void RemovePendingAndEnd(int signal) {
  ending.store(true);
  // Files being made now are named within moments; at most 2 seconds are waited for them.
  for (int wait = 0; creating.load() > 0 && wait < 2000; ++wait) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  for (PendingSlot& slot : pendingFiles) {
    int named = kSlotNamed;
    if (slot.state.compare_exchange_strong(named, kSlotEnding)) unlink(slot.path);
  }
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

// Marks the start and the end of making a unique file: between them the handler waits.
void StartCreating() {
  creating.fetch_add(1);
  if (ending.load()) {
    creating.fetch_sub(1);
    AwaitTheEnd();
  }
}

void EndCreating() {
  creating.fetch_sub(1);
}

// The slots this thread took and has not freed: only it writes or frees them, and it never
// looks at another thread's. A thread makes a few files at a time at most.
constexpr int kSlotsOfAThread = 4;
thread_local int ownSlots[kSlotsOfAThread] = {-1, -1, -1, -1};

// Names path in a free slot, for the handler to remove; a name too long for a slot, or no free
// slot, leaves it unnamed.
void AddPending(const std::string& path) {
  if (path.size() >= sizeof pendingFiles[0].path) return;
  int* own = std::find(ownSlots, ownSlots + kSlotsOfAThread, -1);
  if (own == ownSlots + kSlotsOfAThread) return;
  for (int index = 0; index < kPendingSlots; ++index) {
    PendingSlot& slot = pendingFiles[index];
    int free = kSlotFree;
    if (!slot.state.compare_exchange_strong(free, kSlotWritten)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kSlotNamed);
    *own = index;
    return;
  }
}

// Frees the slot of path that this thread took, once the file is renamed or removed.
void RemovePending(const std::string& path) {
  for (int& own : ownSlots) {
    if (own < 0 || path != pendingFiles[own].path) continue;
    PendingSlot& slot = pendingFiles[own];
    own = -1;
    int named = kSlotNamed;
    if (!slot.state.compare_exchange_strong(named, kSlotWritten)) AwaitTheEnd();  // the handler's
    slot.state.store(kSlotFree);
    return;
  }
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
  StartCreating();
  int descriptor = mkstemp(path->data());
  if (descriptor < 0) {
    *error = errno;
    EndCreating();
    return nullptr;
  }
  AddPending(*path);
  EndCreating();
  // mkstemp makes the file readable by its owner alone; a chart gets a new file's permissions.
  // Where the file system cannot give them (some refuse), the chart is still written, and the
  // permissions it keeps are said.
  if (fchmod(descriptor, CreationMode()) != 0) {
    const std::string name = path->substr(0, path->rfind('.'));  // without the unique ending
    PlatformNote(
        "%s: %s: cannot give the file the usual permissions (%s): only its owner may "
        "read it\n",
        program_invocation_short_name, name.c_str(), std::strerror(errno));
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    *error = errno;
    close(descriptor);
    unlink(path->c_str());
    RemovePending(*path);
    return nullptr;
  }
  return file;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  EndingSignalsHeld held;
  int error = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (error == 0) RemovePending(from);
  return error;
}

int DiscardUniqueFile(const std::string& path) {
  EndingSignalsHeld held;
  const int error = unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  RemovePending(path);
  return error;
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

namespace {

// POSIX time zone rules, as the C library reads TZ when it names no zone file:
//   std offset [dst [offset] [,start[/time],end[/time]]]
// std and dst three or more letters, or <...> of letters, digits, + and -; offsets and times
// [+-]hh[:mm[:ss]]; dates Jn (1 to 365), n (0 to 365) or Mm.w.d.
struct RuleText {
  const char* p;
  bool Take(char c) {
    if (*p != c) return false;
    ++p;
    return true;
  }
  // A whole number of at most digits digits, from low to high.
  bool Number(int digits, int low, int high) {
    int value = 0;
    int count = 0;
    while (count < digits && *p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      ++count;
    }
    return count > 0 && value >= low && value <= high;
  }
  bool Name() {
    if (Take('<')) {
      int count = 0;
      while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-') {
        ++p;
        ++count;
      }
      return count >= 3 && Take('>');
    }
    int count = 0;
    while (std::isalpha(static_cast<unsigned char>(*p))) {
      ++p;
      ++count;
    }
    return count >= 3;
  }
  // hours up to limit, then minutes and seconds.
  bool Clock(int limit) {
    if (*p == '+' || *p == '-') ++p;
    if (!Number(3, 0, limit)) return false;
    if (Take(':')) {
      if (!Number(2, 0, 59)) return false;
      if (Take(':') && !Number(2, 0, 59)) return false;
    }
    return true;
  }
  bool Date() {
    if (Take('J')) return Number(3, 1, 365);
    if (Take('M')) {
      return Number(2, 1, 12) && Take('.') && Number(1, 1, 5) && Take('.') && Number(1, 0, 6);
    }
    return Number(3, 0, 365);
  }
  bool Change() { return Date() && (!Take('/') || Clock(167)); }
  bool Rule() {
    if (!Name() || !Clock(24)) return false;
    if (*p == '\0') return true;
    if (!Name()) return false;
    if (*p != ',' && *p != '\0' && !Clock(24)) return false;
    if (*p == '\0') return true;
    return Take(',') && Change() && Take(',') && Change() && *p == '\0';
  }
};

// Whether the file is a compiled zone (it starts with "TZif").
bool IsZoneFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char magic[4] = {};
  const bool zone = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                    std::memcmp(magic, "TZif", sizeof magic) == 0;
  std::fclose(file);
  return zone;
}

// Whether TZ names a zone the C library reads: unset or empty (UTC), a zone file (":NAME" or NAME
// under TZDIR or /usr/share/zoneinfo, never a name that leaves it, or an absolute path), or a
// POSIX rule read in full. Anything else the C library takes as UTC without a word.
bool ZoneIsKnown(const char* zone) {
  if (zone == nullptr || zone[0] == '\0') return true;
  const bool file = zone[0] == ':';
  const std::string name = file ? zone + 1 : zone;
  if (name.empty()) return true;
  if (name[0] == '/') return IsZoneFile(name);
  const bool leaves = name.compare(0, 3, "../") == 0 || name.find("/../") != std::string::npos;
  const char* folder = std::getenv("TZDIR");
  if (!leaves &&
      IsZoneFile(
          std::string(folder != nullptr && folder[0] != '\0' ? folder : "/usr/share/zoneinfo") +
          "/" + name)) {
    return true;
  }
  RuleText rule{name.c_str()};
  return !file && rule.Rule();
}

}  // namespace

bool LocalDateOf(std::int64_t unixSeconds, LocalDate* date) {
  // The zone is read once; one that names none is said once.
  static const bool zoneRead = [] {
    tzset();
    const char* zone = std::getenv("TZ");
    if (!ZoneIsKnown(zone)) {
      PlatformNote(
          "%s: TZ=\"%.60s%s\" names no time zone the system knows: local dates and times "
          "are as the C library takes it, most often UTC\n",
          program_invocation_short_name, zone, std::strlen(zone) > 60 ? "..." : "");
    }
    return true;
  }();
  (void)zoneRead;
  const std::time_t moment = static_cast<std::time_t>(unixSeconds);
  if (static_cast<std::int64_t>(moment) != unixSeconds) return false;  // beyond a 32-bit time_t
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return false;
  *date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
  return true;
}
