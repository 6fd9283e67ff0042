// The program's window: class "SineWave", its window procedure and the GUI entry.
#pragma once

#include <cstdint>
#include <string>

#include "chart/trace_output.h"
#include "platform/win32.h"
#include "track/track.h"

// Client width and height in pixels, as the last size message gave them.
struct ClientExtent {
  int width;
  int height;
};

// What the title tells of the track: the version of the load it names (0 while it is the caption
// the window was made with) and the file it names; no window to name it while shown is false.
struct ShownTitle {
  bool shown = false;
  std::uint64_t version = 0;  // of the load the title tells of
  int walk = 0;               // the walk of the file it tells of
  std::string path;           // the file it names: a copy of the same bytes is another
};

// Everything the window keeps for its life, its one Track first. WinMain makes it and hands it
// to the window as its creation parameter; from WM_NCCREATE on, the window procedure finds it in
// the window's user data (GWLP_USERDATA).
struct ShownWalk {
  TrackHolder track = NewTrack();     // zero from the start, as the system hands out its memory
  std::string path = kTrackFileName;  // the file the track is read from
  bool traces = true;                 // loads write their trace (no --no-trace)
  WaitingTrace trace;                 // what of the trace waits for standard output
  ClientExtent client{};
  ShownTitle title;
  bool walkShown = false;            // a load of the window's file read a track
  std::uint64_t paintedVersion = 0;  // of the load last painted; 0 before the first paint
  // The walk of the file shown, from 0: Page Down and Page Up (or the arrows) move it; a load
  // of fewer walks shows its last.
  int walkIndex = 0;
  int paintedWalk = 0;  // the walk last painted
  // WinMain is making and showing the window: until its first paint only the title tells of the
  // walk, and the messages take lastLoad, the load that set it, instead of reading the file.
  bool settingUp = false;
  TrackLoad lastLoad{};  // of the last message
};

// Makes the walk path names ready to be shown: its loads kept, as every message loads it again,
// and their trace written to standard output without waiting, or not at all; a walk of the file
// ends where two fixes lie walkGapHours apart (0: none does).
void PrepareShownWalk(ShownWalk& walk, const std::string& path, bool traces,
                      double walkGapHours = kDefaultWalkGapHours);

// The walk of the file the window shows, within the walks of its last load.
TrackWalk ShownTrackWalk(const ShownWalk& walk);

// Reruns the whole track pipeline for every message (but those sent while WinMain makes and shows
// the window, before its first paint, which take the load of the first), then keeps the client
// size, paints the chart and the panel, or ends the message loop. A track cut at the table's limit
// is named in the caption with the fixes charted and the fixes in its file. Messages before
// WM_NCCREATE, which hands the window its walk, have no track: the size query is answered without
// one.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
