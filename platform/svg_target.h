// Charts as SVG documents: every drawing call as SVG elements, in call order, at the call's
// coordinates; a line or a polyline as one, a text as its background box and then the text, a
// filled rectangle as a rectangle.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/canvas.h"

// A canvas that writes an SVG document of width x height to out: its head at once, its tail
// when the canvas is destroyed.
std::unique_ptr<Canvas> CreateSvgCanvas(std::FILE* out, int width, int height);
