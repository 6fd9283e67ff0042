// trackchart-export's pictures: the window's chart of one track or of many, as PNG or SVG.
#pragma once

#include <functional>
#include <string>

#include "platform/canvas.h"
#include "tools/export_options.h"

// Draws a picture of width x height with paint into path, as SVG or PNG; false, with the reason
// (said of name), when it cannot.
bool DrawPicture(const std::string& name, const std::string& path, bool svg, int width, int height,
                 const std::function<void(Canvas&)>& paint);

// The charts of the run: one into a file or onto standard output, or one for each track into a
// folder; the exit status.
int WriteCharts(const Options& options);
