// The drawing calls: a device context keeps the current position and the text colour and
// hands the drawing to its target.
#include <cstdint>
#include <new>

#include "platform/draw_target.h"

constexpr COLORREF kBlack = 0;

struct HDC__ {
  DrawTarget* target;
  POINT position;
  COLORREF textColor;
};

HDC CreateDrawTargetDC(DrawTarget* target) {
  return new (std::nothrow) HDC__{target, {0, 0}, kBlack};  // nullptr when memory is short
}

void DeleteDrawTargetDC(HDC dc) {
  delete dc;
}

void ResetDrawTargetDC(HDC dc) {
  dc->position = {0, 0};
  dc->textColor = kBlack;
}

DrawTarget* DrawTargetOf(HDC dc) {
  return dc->target;
}

HGDIOBJ GetStockObject(int object) {
  // Stock objects are never dereferenced here: any distinct non-null value serves.
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(object) + 1);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr) return FALSE;
  dc->target->Line(dc->position.x, dc->position.y, x, y);
  dc->position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 0) return FALSE;
  dc->target->Polyline(points, count);
  return count >= 2;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (dc == nullptr || text == nullptr || length < 0) return FALSE;
  dc->target->Text(x, y, text, length, dc->textColor);
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return 0xFFFFFFFF;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}
