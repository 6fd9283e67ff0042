// The season chart as a calendar: a slot for every period from the first walk's to the last's,
// the empty ones left empty; in each other one a bar, its height the period's hours, stacked by
// speed band from the slowest at the bottom to the fastest on top, with its kilometres on it
// where they fit. A legend of the panel's band labels in km/h, period labels spaced by the
// calendar, and an hours axis with whole-hour lines where they fit.
#pragma once

#include <vector>

#include "platform/canvas.h"
#include "track/season.h"

// Whether a period's hours can be drawn as a bar: its hours and its bands' hours are numbers, none
// below zero. A period whose hours cannot stands empty, and the hours axis is made for the others.
bool DrawableHours(const SeasonPeriod& period);

// Each band's colour in the bars and the legend.
CanvasColour SeasonBandColour(int band);

// Paints the chart of the periods (a calendar of them, as SeasonCalendar gives it) on a client
// area of width x height.
void PaintSeason(Canvas& canvas, int width, int height, const std::vector<SeasonPeriod>& calendar,
                 PeriodKind kind);
