/*
 * Hands each call, arguments unchanged, to the target of the device context; no position or colour
 * is kept here, and dc_ and its target must be non-null.
 */
#include "platform/device_canvas.h"

#include "platform/linux/device_context.h"

void DeviceCanvas::MoveTo(int x, int y) {
  dc_->target->MoveTo(x, y);
}

void DeviceCanvas::LineTo(int x, int y) {
  dc_->target->LineTo(x, y);
}

void DeviceCanvas::Polyline(const CanvasPoint* points, int count) {
  dc_->target->Polyline(points, count);
}

void DeviceCanvas::SetTextColour(CanvasColour colour) {
  dc_->target->SetTextColour(colour);
}

void DeviceCanvas::GbkText(int x, int y, const char* gbk, int length) {
  dc_->target->GbkText(x, y, gbk, length);
}
