/*
 * Turns canvas calls into GDI calls on a device context that the canvas holds but does not
 * release, so the context must outlive its use. Position, text colour and brush colour are kept by
 * the context, not by the canvas, so a second canvas on the same context carries on where the
 * first stopped.
 */
#include "platform/windows/device_canvas.h"

#include <vector>

#include "platform/windows/gbk_calls.h"

namespace {

class DeviceCanvas final : public Canvas {
 public:
  explicit DeviceCanvas(HDC dc) : dc_(dc) {}

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void SetTextColour(CanvasColour colour) override;
  void GbkText(int x, int y, const char* gbk, int length) override;
  void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) override;

 private:
  HDC dc_;
};

void DeviceCanvas::MoveTo(int x, int y) {
  MoveToEx(dc_, x, y, nullptr);
}

void DeviceCanvas::LineTo(int x, int y) {
  ::LineTo(dc_, x, y);
}

void DeviceCanvas::Polyline(const CanvasPoint* points, int count) {
  // GDI's own point type, filled in a buffer that keeps its room from call to call (one for each
  // thread that draws).
  thread_local std::vector<POINT> gdiPoints;
  gdiPoints.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i)
    gdiPoints[static_cast<std::size_t>(i)] = {points[i].x, points[i].y};
  ::Polyline(dc_, gdiPoints.data(), count);
}

void DeviceCanvas::SetTextColour(CanvasColour colour) {
  SetTextColor(dc_, colour);
}

void DeviceCanvas::GbkText(int x, int y, const char* gbk, int length) {
  GbkTextOut(dc_, x, y, gbk, length);
}

void DeviceCanvas::FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) {
  if (right <= left || bottom <= top) return;
  // FillRect leaves out the right and bottom edges: left 2 and right 5 fill columns 2 to 4.
  const RECT area{left, top, right, bottom};
  // The stock brush takes its colour from the device context, so a fill creates no brush that
  // would need deleting.
  SetDCBrushColor(dc_, colour);
  FillRect(dc_, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

}  // namespace

std::unique_ptr<Canvas> CreateDeviceCanvas(HDC dc) {
  return std::make_unique<DeviceCanvas>(dc);
}

Canvas& PaintCanvas(HDC dc) {
  // One paint at a time: the canvas of the latest BeginPaint.
  static DeviceCanvas canvas(nullptr);
  // A reference returned earlier is to this same object, so it draws on the new context from here
  // on.
  canvas = DeviceCanvas(dc);
  return canvas;
}
