// What went wrong with a load of a track, in the words every program says it with.
#pragma once

#include <string>
#include <vector>

#include "track/track_reader.h"

struct Track;

// "cannot open: REASON", "not a regular file", "cannot read: REASON" (REASON as the C library
// names the error), "not a track: ...", what is wrong with a GPX or TCX file and where, that XML
// cannot be read without a reader, or, for other XML, what it is and the gpsbabel command that
// converts the track (named as given) into one; empty for a load that read the file.
std::string LoadProblem(const TrackLoad& load, const std::string& track);

// What a load of XML that ends early says: "ends early after N points" (N the points read).
std::string EndsEarlyNote(const TrackLoad& load);

// "time runs backwards at fix N", N counted from 1, for the table entry at index.
std::string TimeRunsBackwardsNote(int index);

// What a GPX or TCX load left out of the points of its file: "291 of 296 points left out (no
// time)"; empty when it left out none.
std::string PointsLeftOutNote(const TrackLoad& load);

// "2 lone fixes left out (far in time from the walks)", for the track's last metrics.
std::string LoneFixesNote(const Track& track);

// What the last load of a GPX or TCX file into track left out, a line each: "left out: track
// 'Saved track' (212 points without times)".
std::vector<std::string> LeftOutNotes(const Track& track);

// The command that converts track, a file of gpsbabel's format, into a GPX file beside it.
std::string ConversionCommand(const std::string& track, const char* format);
