// The canvas of a GDI device context: the one BeginPaint gives, or the memory device context of
// a picture. It makes GDI's own calls on it, texts through GbkTextOut.
#pragma once

#include "platform/canvas.h"
#include "platform/win32.h"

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
