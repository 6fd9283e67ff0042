#include "platform/tool_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

const char kFolderSeparators[] = "/\\";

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

}  // namespace

namespace {

bool outputClosed = false;

// The unique file under way, or an empty name; the console's handler, on a thread of its own,
// removes it when Ctrl+C or the console's closing ends the process.
CRITICAL_SECTION pendingLock;
char pendingFile[MAX_PATH * 4];

void SetPending(const std::string& path) {
  EnterCriticalSection(&pendingLock);
  std::size_t length = path.size() < sizeof pendingFile - 1 ? path.size() : 0;
  path.copy(pendingFile, length);
  pendingFile[length] = '\0';
  LeaveCriticalSection(&pendingLock);
}

BOOL WINAPI RemovePendingOnInterrupt(DWORD) {
  EnterCriticalSection(&pendingLock);
  // The file is open with FILE_SHARE_DELETE: it goes as the process closes it.
  if (pendingFile[0] != '\0') DeleteFileA(pendingFile);
  LeaveCriticalSection(&pendingLock);
  return FALSE;  // and on to the default handling, which ends the process
}

}  // namespace

void PrepareToolProcess() {
  // A standard output that has no handle keeps its mode: there is nothing to write to.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  outputClosed = output == nullptr || output == INVALID_HANDLE_VALUE;
  if (!outputClosed) _setmode(_fileno(stdout), _O_BINARY);
  InitializeCriticalSection(&pendingLock);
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

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsOtherThanRegularFile(const std::string& path) {
  struct _stat64 info;
  return _stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG;
}

int MakeFolder(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) ? 0 : ErrnoOfSystemError(GetLastError());
}

std::FILE* CreateUniqueFile(std::string* path, int* error) {
  // Made here rather than by mkstemp, whose file cannot be removed while it is open.
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static unsigned long long sequence = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned long long seed =
      static_cast<unsigned long long>(now.QuadPart) ^ (GetCurrentProcessId() * 2654435761ULL);
  const std::size_t suffix = path->size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long value = seed + 0x9E3779B97F4A7C15ULL * ++sequence;
    for (std::size_t i = 0; i < 6; ++i, value /= 36) (*path)[suffix + i] = kLetters[value % 36];
    HANDLE handle = CreateFileA(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD failure = GetLastError();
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
      DeleteFileA(path->c_str());
      return nullptr;
    }
    SetPending(*path);
    return file;
  }
  *error = EEXIST;
  return nullptr;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return ErrnoOfSystemError(static_cast<int>(GetLastError()));
  }
  SetPending("");
  return 0;
}

void DiscardUniqueFile(const std::string& path) {
  DeleteFileA(path.c_str());
  SetPending("");
}

bool SameFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!identity(a, &first) || !identity(b, &second)) return a == b;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

// The console does not expand wildcards: the runtime does, as a Linux shell would, so that
// "trackchart-export --stats walks\*.plt" names every track of the folder.
extern "C" {
int _dowildcard = -1;
}
