// The program's window: class "SineWave", its window procedure and the GUI entry.
#pragma once

#include "platform/win32.h"
#include "track/track_reader.h"

// Client width and height in pixels, as the last size message gave them.
struct ClientExtent {
  int width;
  int height;
};
extern ClientExtent ClientSize;

// Reruns the whole track pipeline for every message, then keeps the client size, paints the
// chart and the panel, or ends the message loop. A track cut at the table's limit is named in
// the caption with the fixes charted and the fixes in its file.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reports a track file that cannot be opened, once, and ends the process with status 0: on
// standard error, and in the box "can't open plt", which names the file and the reason under
// its first line.
void ReportMissingTrack(const TrackLoad& load);
