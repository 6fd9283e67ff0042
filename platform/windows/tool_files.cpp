#include "platform/tool_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

#include "platform/windows/text_box.h"
#include "platform/windows/wide_name.h"

const char kFolderSeparators[] = "/\\";
const char kFolderEnding[] = "\\";
const char kCsvFileStart[] = "\xEF\xBB\xBF";
const bool kNamesHoldQuotes = false;

bool IsHelpSwitch(const std::string& argument) {
  return argument == "-h" || argument == "--help" || argument == "/?";
}

namespace {

struct ErrorPair {
  DWORD system;
  int errnoValue;
};

// The errors a file's opening, reading or renaming gives, as the C library names them.
constexpr ErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},      {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},     {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},      {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},  {ERROR_DISK_FULL, ENOSPC},
    {ERROR_ALREADY_EXISTS, EEXIST},    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_DIRECTORY, ENOTDIR},        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
};

// The wide characters of UTF-8 text; empty when the bytes are no UTF-8.
std::wstring WideOf(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                   static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), length);
  return wide;
}

// The whole path of a name as Windows resolves it; empty when it cannot.
std::wstring FullPathOf(const std::wstring& wide) {
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::wstring();
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  return full;
}

// The wide name of a UTF-8 path, by the rule every file of the programs is opened by
// (WideName), in storage of its own.
std::wstring WidePath(const std::string& path) {
  std::unique_ptr<WideNameRoom> room(new WideNameRoom);
  return WideName(path.c_str(), *room);
}

std::string Utf8Of(const wchar_t* wide, int length) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// The files a command-line argument with * or ? names, in the order of their names, each after
// the argument's folder as it was written; the argument itself when it names none, as the
// console would have left it.
std::vector<std::string> Expanded(const std::wstring& argument) {
  std::string utf8 = Utf8Of(argument.c_str(), static_cast<int>(argument.size()));
  if (argument.find_first_of(L"*?") == std::wstring::npos) return {utf8};
  std::size_t slash = utf8.find_last_of("/\\:");
  std::string folder = slash == std::string::npos ? "" : utf8.substr(0, slash + 1);
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(argument.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      names.push_back(folder + Utf8Of(name.c_str(), static_cast<int>(name.size())));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (names.empty()) return {utf8};
  std::sort(names.begin(), names.end());
  return names;
}

bool outputClosed = false;

// The unique files under way, one for each thread that writes one; the console's handler, on a
// thread of its own, removes them when Ctrl+C or the console's closing ends the process. A file
// is made and named here under the lock, which the handler takes and keeps to the end.
CRITICAL_SECTION pendingLock;
std::vector<std::wstring>* pendingFiles = nullptr;

// Removes path from the unique files under way, once it is renamed or removed.
void RemovePending(const std::wstring& path) {
  EnterCriticalSection(&pendingLock);
  auto found = std::find(pendingFiles->begin(), pendingFiles->end(), path);
  if (found != pendingFiles->end()) pendingFiles->erase(found);
  LeaveCriticalSection(&pendingLock);
}

// The console's code page before the program set its own, given back as it ends, on Ctrl+C too:
// later programs' texts read as they did. 0 when there is no console.
UINT consoleCodePage = 0;

void RestoreConsoleCodePage() {
  if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
}

BOOL WINAPI RemovePendingOnInterrupt(DWORD) {
  RestoreConsoleCodePage();
  // Kept to the end: no thread makes another file meanwhile. Each file is open with
  // FILE_SHARE_DELETE: it goes as the process closes it.
  EnterCriticalSection(&pendingLock);
  for (const std::wstring& path : *pendingFiles) DeleteFileW(path.c_str());
  return FALSE;  // and on to the default handling, which ends the process
}

}  // namespace

void PrepareToolProcess() {
  // A standard output that has no handle keeps its mode: there is nothing to write to.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  outputClosed = output == nullptr || output == INVALID_HANDLE_VALUE;
  if (!outputClosed) _setmode(_fileno(stdout), _O_BINARY);
  // Names are UTF-8 inside: a console shows them as such, until the program ends.
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
  InitializeCriticalSection(&pendingLock);
  pendingFiles = new std::vector<std::wstring>();  // kept to the end, for the handler
  SetConsoleCtrlHandler(RemovePendingOnInterrupt, TRUE);
}

bool StandardOutputIsClosed() {
  return outputClosed;
}

int ErrnoOfSystemError(int error) {
  for (const ErrorPair& pair : kErrors) {
    if (pair.system == static_cast<DWORD>(error)) return pair.errnoValue;
  }
  return EIO;
}

std::vector<std::string> ToolArguments(int, char**) {
  // The command line as Windows holds it, in wide characters: any name at all, not only those
  // of the ANSI code page, whose nearest fit could name another file.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    for (std::string& argument : Expanded(wide[i])) arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}

void ShowWindowUsage(const char* title, const char* usage) {
  std::wstring wideTitle = WideOf(title);
  std::wstring wideUsage = WideOf(usage);
  ShowTextBox(wideTitle.c_str(), wideUsage.c_str(), TextBoxKind::kInformation);
}

std::vector<std::string> WindowArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    arguments.push_back(Utf8Of(wide[i], static_cast<int>(std::wcslen(wide[i]))));
  }
  LocalFree(wide);
  return arguments;
}

void ShowWindowProblem(const char* title, const char* problem) {
  std::wstring wideTitle = WideOf(title);
  std::wstring wideProblem = WideOf(problem);
  ShowTextBox(wideTitle.c_str(), wideProblem.c_str(), TextBoxKind::kError);
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsOtherThanRegularFile(const std::string& path) {
  // A folder, or what opens as no file on a disk: a device such as NUL, CON or COM1, which
  // Windows knows in every folder and with any extension.
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

int MakeFolder(const std::string& path) {
  return CreateDirectoryW(WidePath(path).c_str(), nullptr) ? 0 : ErrnoOfSystemError(GetLastError());
}

std::FILE* OpenForWriting(const std::string& path) {
  std::wstring wide = WidePath(path);
  if (wide.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(wide.c_str(), L"wb");
}

std::FILE* CreateUniqueFile(std::string* path, int* error) {
  // Made here rather than by mkstemp, whose file cannot be removed while it is open.
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::atomic<unsigned long long> sequence{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned long long seed =
      static_cast<unsigned long long>(now.QuadPart) ^ (GetCurrentProcessId() * 2654435761ULL);
  const std::size_t suffix = path->size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long value = seed + 0x9E3779B97F4A7C15ULL * ++sequence;
    for (std::size_t i = 0; i < 6; ++i, value /= 36) (*path)[suffix + i] = kLetters[value % 36];
    const std::wstring wide = WidePath(*path);
    EnterCriticalSection(&pendingLock);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD failure = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) pendingFiles->push_back(wide);
    LeaveCriticalSection(&pendingLock);
    if (handle == INVALID_HANDLE_VALUE) {
      if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
      *error = ErrnoOfSystemError(static_cast<int>(failure));
      return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
      *error = errno != 0 ? errno : EMFILE;
      if (descriptor >= 0) {
        _close(descriptor);
      } else {
        CloseHandle(handle);
      }
      DeleteFileW(wide.c_str());
      RemovePending(wide);
      return nullptr;
    }
    return file;
  }
  *error = EEXIST;
  return nullptr;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  const std::wstring wide = WidePath(from);
  if (!MoveFileExW(wide.c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return ErrnoOfSystemError(static_cast<int>(GetLastError()));
  }
  RemovePending(wide);
  return 0;
}

int DiscardUniqueFile(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD failure = DeleteFileW(wide.c_str()) ? 0 : GetLastError();
  RemovePending(wide);
  return failure == 0 || failure == ERROR_FILE_NOT_FOUND
             ? 0
             : ErrnoOfSystemError(static_cast<int>(failure));
}

std::string NameKey(const std::string& path) {
  std::wstring wide = WideOf(path);
  if (std::wstring full = FullPathOf(wide); !full.empty()) wide = full;
  if (!wide.empty()) {
    std::wstring upper(wide.size(), L'\0');
    int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                               static_cast<int>(wide.size()), upper.data(),
                               static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (mapped > 0) wide = upper.substr(0, static_cast<std::size_t>(mapped));
  }
  return Utf8Of(wide.c_str(), static_cast<int>(wide.size()));
}

namespace {

// The file's identity: its volume and its index there.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle =
      CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(handle, info) != 0;
  CloseHandle(handle);
  return known;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

FileIdentity IdentifyFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!Identity(path, &info)) return {false, 0, 0, NameKey(path)};
  return {true, info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          NameKey(path)};
}

bool StandardOutputIsFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION output{};
  BY_HANDLE_FILE_INFORMATION file{};
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &output) &&
         Identity(path, &file) && SameIdentity(output, file);
}

void WriteText(std::FILE* stream, const char* utf8, std::size_t size) {
  const DWORD which = stream == stdout   ? STD_OUTPUT_HANDLE
                      : stream == stderr ? STD_ERROR_HANDLE
                                         : 0;
  HANDLE console = which != 0 ? GetStdHandle(which) : INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode) ||
      size > 0x7FFFFFFF) {
    std::fwrite(utf8, 1, size, stream);
    return;
  }
  // What the C library holds for the console goes first.
  std::fflush(stream);
  const int length = static_cast<int>(size);
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
  if (wideLength <= 0) return;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, length, wide.data(), wideLength);
  for (std::size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(wide.size() - at < 8192 ? wide.size() - at : 8192);
    if (!WriteConsoleW(console, wide.data() + at, piece, &written, nullptr) || written == 0) {
      return;
    }
    at += written;
  }
}

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

bool StandardOutputIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

bool LocalDateOf(std::int64_t unixSeconds, LocalDate* date) {
  // FILETIME counts 100-nanosecond steps from 1601-01-01 UTC.
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  if (unixSeconds < -kSecondsFrom1601To1970) return false;
  const std::uint64_t steps =
      static_cast<std::uint64_t>(unixSeconds + kSecondsFrom1601To1970) * 10000000u;
  FILETIME utcFile{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&utcFile, &utc)) return false;
  // The system's zone with the rules of the walk's own year, as the system keeps them (its
  // dynamic daylight time), so that a walk of 2006 falls on the day it fell on then, not on the
  // day today's rules would give; today's rules where the year's cannot be had.
  struct Zone {
    DYNAMIC_TIME_ZONE_INFORMATION information;
    bool known;
  };
  static const Zone zone = [] {
    Zone made{};
    made.known = GetDynamicTimeZoneInformation(&made.information) != TIME_ZONE_ID_INVALID;
    return made;
  }();
  TIME_ZONE_INFORMATION year{};
  const bool yearKnown =
      zone.known &&
      GetTimeZoneInformationForYear(
          utc.wYear, const_cast<DYNAMIC_TIME_ZONE_INFORMATION*>(&zone.information), &year);
  if (!SystemTimeToTzSpecificLocalTime(yearKnown ? &year : nullptr, &utc, &local)) return false;
  *date = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
  return true;
}
