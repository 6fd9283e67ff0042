// The drawing calls of the chart that a recording device context (CreateDrawTargetDC) must
// see: on any other device context they are GDI's own. MoveToEx and SetTextColor need no
// routing: a recording context is a real memory device context, which keeps the position and
// the colour itself.
#pragma once

#include <windows.h>

BOOL DrawLineTo(HDC dc, int x, int y);
BOOL DrawPolyline(HDC dc, const POINT* points, int count);

#ifndef TRACKCHART_DRAW_CALLS_IMPLEMENTATION
#define LineTo DrawLineTo
#define Polyline DrawPolyline
#endif
