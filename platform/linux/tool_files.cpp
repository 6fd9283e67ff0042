#include "platform/tool_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/linux/standard_descriptors.h"

const char kFolderSeparators[] = "/";

namespace {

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
  OpenMissingStandardDescriptors();
  std::signal(SIGXFSZ, SIG_IGN);
}

int ErrnoOfSystemError(int error) {
  return error;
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
  int descriptor = mkstemp(path->data());
  if (descriptor < 0) {
    *error = errno;
    return nullptr;
  }
  // mkstemp makes the file readable by its owner alone; a chart gets a new file's permissions.
  fchmod(descriptor, CreationMode());
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    *error = errno;
    close(descriptor);
    unlink(path->c_str());
  }
  return file;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}
