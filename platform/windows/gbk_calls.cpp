#include "platform/windows/gbk_calls.h"

#include "platform/win32.h"

#include "platform/text_cells.h"

#include <string>

namespace {

constexpr UINT kGbkCodePage = 936;
constexpr int kMaxWideText = 1024;

// Decodes GBK bytes (length -1: up to the terminator) into out, terminated; returns the
// number of wide characters without the terminator.
int Decode(LPCSTR text, int length, WCHAR* out, int capacity) {
  if (text == nullptr) {
    out[0] = L'\0';
    return 0;
  }
  if (length < 0) length = lstrlenA(text);
  int count =
      length == 0 ? 0 : MultiByteToWideChar(kGbkCodePage, 0, text, length, out, capacity - 1);
  out[count] = L'\0';
  return count;
}

// UTF-8 as UTF-16; empty for none.
std::wstring FromUtf8(const char* utf8) {
  if (utf8 == nullptr || utf8[0] == '\0') return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

}  // namespace

ATOM GbkRegisterClass(const WNDCLASSA* description) {
  static WCHAR className[256];
  static WCHAR menuName[256];
  Decode(description->lpszClassName, -1, className, 256);
  WNDCLASSW wide{};
  wide.style = description->style;
  wide.lpfnWndProc = description->lpfnWndProc;
  wide.cbClsExtra = description->cbClsExtra;
  wide.cbWndExtra = description->cbWndExtra;
  wide.hInstance = description->hInstance;
  wide.hIcon = description->hIcon;
  wide.hCursor = description->hCursor;
  wide.hbrBackground = description->hbrBackground;
  if (description->lpszMenuName != nullptr) {
    Decode(description->lpszMenuName, -1, menuName, 256);
    wide.lpszMenuName = menuName;
  }
  wide.lpszClassName = className;
  return RegisterClassW(&wide);
}

HWND GbkCreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                       LPVOID param) {
  WCHAR wideClass[256];
  WCHAR wideName[kMaxWideText];
  Decode(className, -1, wideClass, 256);
  Decode(windowName, -1, wideName, kMaxWideText);
  return CreateWindowExW(exStyle, wideClass, wideName, style, x, y, width, height, parent, menu,
                         instance, param);
}

LRESULT GbkDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

BOOL GbkGetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  return GetMessageW(message, window, filterMin, filterMax);
}

LRESULT GbkDispatchMessage(const MSG* message) {
  return DispatchMessageW(message);
}

int GbkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return GbkMessageBoxWithDetail(owner, text, "", caption, type);
}

int GbkMessageBoxWithDetail(HWND owner, LPCSTR text, const char* utf8Detail, LPCSTR caption,
                            UINT type) {
  WCHAR wideText[kMaxWideText];
  WCHAR wideCaption[kMaxWideText];
  std::wstring whole(wideText, static_cast<std::size_t>(Decode(text, -1, wideText, kMaxWideText)));
  const std::wstring detail = FromUtf8(utf8Detail);
  if (!detail.empty()) whole += L"\n" + detail;
  Decode(caption, -1, wideCaption, kMaxWideText);
  return MessageBoxW(owner, whole.c_str(), wideCaption, type);
}

BOOL GbkSetWindowText(HWND window, LPCSTR text) {
  return GbkSetWindowTextWithLead(window, "", text);
}

BOOL GbkSetWindowTextWithLead(HWND window, const char* utf8Lead, LPCSTR text) {
  WCHAR wide[kMaxWideText];
  std::wstring title = FromUtf8(utf8Lead);
  title.append(wide, static_cast<std::size_t>(Decode(text, -1, wide, kMaxWideText)));
  return SetWindowTextW(window, title.c_str());
}

namespace {

bool HasNonAscii(LPCSTR text, int length) {
  for (int i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  }
  return false;
}

// The system font as the chart draws with it: the same face and weight, at the cells' own pixel
// size (16 high, 7 wide: the system font's at 96 dpi), never at the size the display's scale
// gives the system font, so that the chart, its texts and its layout are the same pixels at any
// scale; and without anti-aliasing, so that a chart holds its three colours whatever font
// smoothing is set (the raster font a Windows installs as the system font has none anyway).
HFONT CrispSystemFont() {
  static HFONT font = [] {
    LOGFONTW face{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof face, &face);
    face.lfHeight = kCellHeight;
    face.lfWidth = kHalfCellWidth;
    face.lfQuality = NONANTIALIASED_QUALITY;
    return CreateFontIndirectW(&face);
  }();
  return font;
}

// Where the system font cannot show Chinese (any system whose ANSI code page is not 936), a
// font of the cells' height from the GB2312 character set stands in for it, without
// anti-aliasing too.
HFONT ChineseStandIn() {
  // Decided once, by the first thread that asks.
  static const HFONT font = []() -> HFONT {
    if (GetACP() == kGbkCodePage) return nullptr;
    return CreateFontW(kCellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"SimSun");
  }();
  return font;
}

}  // namespace

BOOL GbkTextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  if (text == nullptr || length < 0) return FALSE;
  WCHAR wide[kMaxWideText];
  int count = Decode(text, length, wide, kMaxWideText);
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  // A font that someone else chose is theirs: the text goes out in it as it is.
  if (current != GetStockObject(SYSTEM_FONT)) return TextOutW(dc, x, y, wide, count);
  HFONT crisp = CrispSystemFont();
  HFONT standIn = HasNonAscii(text, length) ? ChineseStandIn() : nullptr;
  if (crisp == nullptr) crisp = static_cast<HFONT>(current);
  // ASCII runs in the system font; the Chinese runs between them in the stand-in, if any.
  BOOL drawn = TRUE;
  int start = 0;
  while (start < count) {
    bool ascii = wide[start] < 0x80;
    int end = start + 1;
    while (end < count && (standIn == nullptr || (wide[end] < 0x80) == ascii)) ++end;
    SelectObject(dc, ascii || standIn == nullptr ? crisp : standIn);
    drawn = TextOutW(dc, x, y, wide + start, end - start) && drawn;
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide + start, end - start, &extent);
    x += extent.cx;
    start = end;
  }
  SelectObject(dc, current);
  return drawn;
}

int DecodeGbkPair(const char* pair, char* utf8) {
  WCHAR wide[2];
  int count = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, pair, 2, wide, 2);
  if (count != 1) return 0;
  return WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, 4, nullptr, nullptr);
}
