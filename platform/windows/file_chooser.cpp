/*
 * Asks the user for a track through the system's open dialog and reads the names out of a file
 * drop, turning the UTF-16 that Windows gives into UTF-8. The two ways in share no state. A drop's
 * handle must go through TakeDroppedFiles before FinishDrop, which frees it.
 */
#include "platform/open_walk.h"

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

ChooserAnswer ChooseTrackFile(std::string* path) {
  // Zeroed because the dialog reads the buffer first: text in it would be taken as the initial
  // file name.
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter =
      L"Tracks (*.gpx, *.tcx, *.fit, *.kml, *.plt)\0*.gpx;*.tcx;*.fit;*.kml;*.plt\0All "
      L"files\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = L"Open a walk";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;
  if (!GetOpenFileNameW(&dialog)) {
    const DWORD error = CommDlgExtendedError();
    // Zero means the user closed the dialog, which is no failure; *path stays as it was.
    if (error == 0) return kChooserCancelled;
    char words[64];
    std::snprintf(words, sizeof words, "the open dialog failed with error 0x%04lx",
                  static_cast<unsigned long>(error));
    *path = words;
    return kChooserFailed;
  }
  // With -1 the length counts the terminator: "a.plt" gives 6, cut to 5 below; 1 is an empty name
  // and 0 a failed conversion.
  int length = WideCharToMultiByte(CP_UTF8, 0, name.data(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return kChooserCancelled;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  *path = utf8;
  return kChooserChose;
}

bool TakeDroppedFiles(WPARAM dropParameter, std::vector<std::string>* names, std::string* other) {
  HDROP drop = reinterpret_cast<HDROP>(dropParameter);
  names->clear();
  other->clear();
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    // The queried length leaves out the terminator, so the buffer needs one more.
    std::vector<wchar_t> wide(length + 1, L'\0');
    DragQueryFileW(drop, i, wide.data(), length + 1);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) continue;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(bytes - 1));
    names->push_back(utf8);
  }
  // Names that could not be read were skipped, so *names may be shorter than the drop; on false,
  // *other is empty here.
  return !names->empty();
}

void FinishDrop(WPARAM drop, bool) {
  DragFinish(reinterpret_cast<HDROP>(drop));
}
