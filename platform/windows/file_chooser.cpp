#include "platform/open_walk.h"

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <vector>

ChooserAnswer ChooseTrackFile(std::string* path) {
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = L"Tracks (*.gpx, *.plt)\0*.gpx;*.plt\0All files\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = L"Open a walk";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;
  if (!GetOpenFileNameW(&dialog)) {
    if (CommDlgExtendedError() == 0) return kChooserCancelled;
    *path = "the system's open dialog";
    return kChooserMissing;
  }
  int length = WideCharToMultiByte(CP_UTF8, 0, name.data(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return kChooserCancelled;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  *path = utf8;
  return kChooserChose;
}

bool TakeDroppedFile(WPARAM dropParameter, std::string* name) {
  HDROP drop = reinterpret_cast<HDROP>(dropParameter);
  name->clear();
  UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  bool found = length > 0;
  if (found) {
    std::vector<wchar_t> wide(length + 1, L'\0');
    DragQueryFileW(drop, 0, wide.data(), length + 1);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(bytes > 0 ? static_cast<std::size_t>(bytes - 1) : 0);
    *name = utf8;
  }
  return found;
}

void FinishDrop(WPARAM drop, bool) {
  DragFinish(reinterpret_cast<HDROP>(drop));
}
