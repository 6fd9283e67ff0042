/*
 * Ties memory device contexts to draw targets in a small table, and sends lines and polylines on a
 * listed context to its target, on others to GDI. The macro must precede the header: otherwise
 * LineTo and Polyline below would be renamed and the two functions would call themselves.
 */
#define TRACKCHART_DRAW_CALLS_IMPLEMENTATION
#include "platform/windows/draw_calls.h"

#include "platform/draw_target.h"

namespace {

// The recording device contexts and their targets: a program records one picture at a time,
// the window program none.
struct Recording {
  HDC dc;
  DrawTarget* target;
};
constexpr int kMaxRecordings = 4;
Recording recordings[kMaxRecordings];

}  // namespace

HDC CreateDrawTargetDC(DrawTarget* target) {
  for (Recording& recording : recordings) {
    if (recording.dc != nullptr) continue;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    recording = {dc, target};
    return dc;
  }
  return nullptr;
}

void DeleteDrawTargetDC(HDC dc) {
  for (Recording& recording : recordings) {
    if (recording.dc == dc && dc != nullptr) {
      DeleteDC(dc);
      recording = {nullptr, nullptr};
    }
  }
}

DrawTarget* DrawTargetOf(HDC dc) {
  for (const Recording& recording : recordings) {
    // Free slots hold a null dc, so a null argument would match one.
    if (recording.dc == dc && dc != nullptr) return recording.target;
  }
  return nullptr;
}

BOOL DrawLineTo(HDC dc, int x, int y) {
  DrawTarget* target = DrawTargetOf(dc);
  if (target == nullptr) return LineTo(dc, x, y);
  POINT from{};
  GetCurrentPositionEx(dc, &from);
  target->Line(from.x, from.y, x, y);
  // The next line starts here: from (0,0), calls to (5,0) and (5,5) give the target two joined
  // lines.
  return MoveToEx(dc, x, y, nullptr);
}

BOOL DrawPolyline(HDC dc, const POINT* points, int count) {
  DrawTarget* target = DrawTargetOf(dc);
  if (target == nullptr) return Polyline(dc, points, count);
  if (points == nullptr || count < 0) return FALSE;
  target->Polyline(points, count);
  return count >= 2;
}
