// The canvas of a GDI device context: the one BeginPaint gives (PaintCanvas, platform/win32.h),
// or the memory device context of a picture. It makes GDI's own calls on it, texts through
// GbkTextOut.
#pragma once

#include <memory>

#include "platform/canvas.h"
#include "platform/win32.h"

std::unique_ptr<Canvas> CreateDeviceCanvas(HDC dc);
