// Track files on Windows: opened by their wide names, refused unless on disk, read with ReadFile;
// and the one rule for long names.
#include "track/track_files.h"

#include <cwchar>

#include "platform/windows/wide_name.h"

const wchar_t* WideName(const char* path, WideNameRoom& room) {
  int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, room.given, kMaxWideName);
  if (length <= 0) return L"";
  if (std::wcsncmp(room.given, L"\\\\?\\", 4) == 0) return room.given;  // already in that form
  const wchar_t* prefix = L"\\\\?\\";
  std::size_t skip = 0;
  // The whole path decides, not the name as typed: a short name in a deep folder is long too.
  DWORD full = GetFullPathNameW(room.given, kMaxWideName, room.whole + 4, nullptr);
  if (full == 0 || full >= kMaxWideName) return room.given;
  if (full < MAX_PATH - 12) return room.given;
  if (room.whole[4] == L'\\' && room.whole[5] == L'\\') {  // \\server\share: \\?\UNC\server\share
    prefix = L"\\\\?\\UNC";
    skip = 1;
  }
  std::size_t prefixLength = std::wcslen(prefix);
  std::wmemmove(room.whole + prefixLength, room.whole + 4 + skip, full - skip + 1);
  std::wmemcpy(room.whole, prefix, prefixLength);
  return room.whole;
}

bool OpenTrackFile(const char* path, TrackFileHandle* file, TrackLoadStatus* refused, int* error) {
  // A load allocates nothing; each thread that loads has its own.
  thread_local WideNameRoom room;
  const wchar_t* name = WideName(path, room);
  HANDLE handle =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    // A folder cannot be opened as a file at all; it is named for what it is, as on Linux.
    DWORD attributes = GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *refused = kTrackNotRegular;
      return false;
    }
    *refused = kTrackOpenFailed;
    return false;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    *refused = kTrackNotRegular;
    return false;
  }
  *file = reinterpret_cast<TrackFileHandle>(handle);
  return true;
}

long ReadTrackFile(TrackFileHandle file, char* buffer, std::size_t size, int* error) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    *error = static_cast<int>(GetLastError());
    return -1;
  }
  return static_cast<long>(got);
}

void CloseTrackFile(TrackFileHandle file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}
