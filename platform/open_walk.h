// The ways a user hands the window a walk besides the command line: the system's own chooser,
// and a file dropped on the window.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

enum ChooserAnswer {
  kChooserChose,      // *path names the file chosen
  kChooserCancelled,  // the user closed it without choosing
  kChooserMissing,    // there is no chooser to ask: *path says which to install
  kChooserFailed,     // the chooser itself failed: *path says how ("zenity ended with status 5")
};

// Windows: the open dialog (GetOpenFileNameW). Linux: zenity, or kdialog on a KDE desktop, each
// a program of its own whose answer is read back. Both offer the tracks, *.gpx and *.plt,
// and all files. The path is UTF-8.
ChooserAnswer ChooseTrackFile(std::string* path);

// The files of a drop (the wParam of WM_DROPFILES), in UTF-8 and in order, into *names; false
// when the drop names no file of this machine, with what it held instead in *other.
bool TakeDroppedFiles(WPARAM drop, std::vector<std::string>* names, std::string* other);

// Ends a drop the window has looked at: tells the source whether the window took it (XDND's
// XdndFinished; Windows has no such answer) and frees it.
void FinishDrop(WPARAM drop, bool taken);
