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

void PrepareToolProcess() {
  // A standard output that has no handle keeps its mode: there is nothing to write to.
  if (GetStdHandle(STD_OUTPUT_HANDLE) != nullptr &&
      GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE) {
    _setmode(_fileno(stdout), _O_BINARY);
  }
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
  // mkstemp opens in binary mode.
  int descriptor = mkstemp(path->data());
  if (descriptor < 0) {
    *error = errno;
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    *error = errno;
    _close(descriptor);
    std::remove(path->c_str());
  }
  return file;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : ErrnoOfSystemError(GetLastError());
}

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

// The console does not expand wildcards: the runtime does, as a Linux shell would, so that
// "trackchart-export --stats walks\*.plt" names every track of the folder.
extern "C" {
int _dowildcard = -1;
}
