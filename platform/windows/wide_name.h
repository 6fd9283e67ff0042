// Windows names of UTF-8 paths, by one rule for every file the programs open.
#pragma once

#include <windows.h>

// The longest path the wide calls take, with its terminator.
inline constexpr int kMaxWideName = 32768;

// Storage for one name: as given, and as the whole path behind a prefix.
struct WideNameRoom {
  wchar_t given[kMaxWideName];
  wchar_t whole[kMaxWideName + 8];
};

// The wide name of a UTF-8 path, in room: an empty name for bytes that are no UTF-8, so that no
// name is ever taken for another's (nor for a nearest fit). A name too long for the usual calls
// (its whole path, as GetFullPathNameW resolves it, is) is given as that whole path behind
// "\\?\" (a server's share behind "\\?\UNC\"), which the wide calls take up to 32767 characters.
const wchar_t* WideName(const char* path, WideNameRoom& room);
