// The Win32 window and drawing services as the chart code calls them: the real API on
// Windows, our own layer elsewhere.
#pragma once

#if defined(_WIN32)
#include "platform/windows/gbk_calls.h"
#else
#include "platform/linux/win32_api.h"
#endif

#include "platform/canvas.h"

// What a paint draws on: the canvas of the device context BeginPaint gave, valid until
// EndPaint. On Windows it makes GDI's own calls on the device context; in our layer it is the
// window's back buffer.
Canvas& PaintCanvas(HDC dc);
