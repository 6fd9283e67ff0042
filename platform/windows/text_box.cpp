#include "platform/windows/text_box.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// The text's control has the number a message box gives its own, so that whatever reads a
// message box's text reads this one's.
constexpr WORD kTextId = 0xFFFF;
constexpr WORD kIconId = 0x14;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kButtonClass = 0x0080;

// A dialog template in memory: DLGTEMPLATE, then each DLGITEMTEMPLATE at a 4-byte boundary.
struct DialogTemplate {
  std::vector<WORD> words;

  void Word(WORD word) { words.push_back(word); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const wchar_t* text) {
    for (; *text != L'\0'; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  void Align() {
    if (words.size() % 2 != 0) Word(0);
  }
  void Item(DWORD style, WORD id, WORD windowClass, const wchar_t* text) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);                             // extended style
    for (int i = 0; i < 4; ++i) Word(0);  // x, y, cx, cy: laid out when the box starts
    Word(id);
    Word(0xFFFF);
    Word(windowClass);
    Text(text);
    Word(0);  // no creation data
  }
};

struct BoxContent {
  const wchar_t* text;
  TextBoxKind kind;
};

// Sizes the text's control to the text's widest line and its lines, the icon beside it and OK
// under both, and the box around them in the middle of the work area.
void LayOut(HWND box, const BoxContent& content) {
  HWND text = GetDlgItem(box, kTextId);
  HWND icon = GetDlgItem(box, kIconId);
  HWND button = GetDlgItem(box, IDOK);
  HICON image =
      LoadIconA(nullptr, content.kind == TextBoxKind::kError ? IDI_ERROR : IDI_INFORMATION);
  SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);

  RECT textArea{};
  HDC dc = GetDC(text);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
  DrawTextW(dc, content.text, -1, &textArea, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT);
  SelectObject(dc, before);
  ReleaseDC(text, dc);
  // A line one pixel narrower than the control is never broken, whatever the control rounds.
  const int textWidth = textArea.right + 2;
  const int textHeight = textArea.bottom;

  RECT units{7, 7, 50, 14};  // a margin and a button in dialog units, as message boxes have them
  MapDialogRect(box, &units);
  const int margin = units.left;
  const int buttonWidth = units.right;
  const int buttonHeight = units.bottom;
  const int iconSize = GetSystemMetrics(SM_CXICON);
  const int bodyHeight = std::max(iconSize, textHeight);
  const int width = std::max(3 * margin + iconSize + textWidth, 2 * margin + buttonWidth);
  const int height = 3 * margin + bodyHeight + buttonHeight;
  MoveWindow(icon, margin, margin, iconSize, iconSize, FALSE);
  MoveWindow(text, 2 * margin + iconSize, margin, textWidth, textHeight, FALSE);
  MoveWindow(button, (width - buttonWidth) / 2, 2 * margin + bodyHeight, buttonWidth, buttonHeight,
             FALSE);

  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    GetWindowRect(GetDesktopWindow(), &work);
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  const int x = std::max<int>(work.left, work.left + (work.right - work.left - frameWidth) / 2);
  const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - frameHeight) / 2);
  SetWindowPos(box, nullptr, x, y, frameWidth, frameHeight, SWP_NOZORDER);
}

INT_PTR CALLBACK TextBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      LayOut(box, *reinterpret_cast<const BoxContent*>(lParam));
      SetForegroundWindow(box);
      return TRUE;  // the focus on OK, the first control that takes it
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void ShowTextBox(const wchar_t* title, const wchar_t* text, TextBoxKind kind) {
  DialogTemplate dialog;
  dialog.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  dialog.Dword(0);  // extended style
  dialog.Word(3);   // controls
  for (int i = 0; i < 4; ++i) dialog.Word(0);
  dialog.Word(0);  // no menu
  dialog.Word(0);  // the dialog class
  dialog.Text(title);
  dialog.Word(8);  // points
  dialog.Text(L"MS Shell Dlg");
  dialog.Item(SS_ICON, kIconId, kStaticClass, L"");
  dialog.Item(SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, text);
  dialog.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, kButtonClass, L"OK");
  const BoxContent content{text, kind};
  const INT_PTR shown = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialog.words.data()), nullptr,
      TextBoxProcedure, reinterpret_cast<LPARAM>(&content));
  if (shown == -1 || shown == 0) {
    MessageBoxW(nullptr, text, title,
                MB_OK | (kind == TextBoxKind::kError ? MB_ICONERROR : MB_ICONINFORMATION));
  }
}
