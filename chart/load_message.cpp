/*
 * Turns the outcome of a load into English text and prints nothing itself: callers put the strings
 * in titles, boxes or on standard error. LoadProblem picks its sentence by the load's status, then
 * by format and problem text, and for formats to be converted it adds a command from
 * ConversionCommand, which quotes both file names through CommandWord. The note functions word
 * what a load left out or met on the way, from counts in the TrackLoad or from the Track.
 */
#include "chart/load_message.h"

#include <cstdint>
#include <cstring>

#include "platform/tool_files.h"
#include "track/track.h"

namespace {

// A name as a shell (or the Windows console) takes it as one word.
std::string CommandWord(const std::string& name) {
  // An empty name is not plain, so it comes out as a quoted empty word instead of vanishing from
  // the command.
  bool plain = !name.empty();
  for (char c : name) {
    // Bytes with the high bit set count as plain, so a name in UTF-8 letters stays unquoted; a
    // blank does not.
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                (c & 0x80) != 0 || std::strchr("._-/\\:+,@=%", c) != nullptr;
    if (!safe) plain = false;
  }
  if (plain) return name;
  // Double quotes serve both shells and the Windows console, but a POSIX shell still expands $ and
  // backquotes inside them, so names with those go on to single quotes.
  if (name.find_first_of("\"$`") == std::string::npos) return '"' + name + '"';
  std::string word = "'";
  // A single quote cannot stand inside single quotes: it closes them, adds an escaped quote and
  // opens them again, so a$b'c becomes 'a$b'\''c'.
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

std::string ConversionCommand(const std::string& track, const char* format) {
  std::size_t slash = track.find_last_of(kFolderSeparators);
  std::size_t dot = track.find_last_of('.');
  // A dot counts only past the first character of the last path part: a.b/walk (dot 1, slash 3)
  // and dir/.walk (dot 4, slash 3) both keep their whole name as the stem.
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  std::string stem = hasExtension ? track.substr(0, dot) : track;
  // Never the file itself as the output: a KML named walk.gpx converts to walk-converted.gpx.
  std::string output = stem + ".gpx";
  if (output == track) output = stem + "-converted.gpx";
  return std::string("gpsbabel -t -i ") + format + " -f " + CommandWord(track) + " -o gpx -F " +
         CommandWord(output);
}

std::string EndsEarlyNote(const TrackLoad& load) {
  return "ends early after " + std::to_string(load.fixesInFile) +
         (load.fixesInFile == 1 ? " point" : " points");
}

std::string TimeRunsBackwardsNote(int index) {
  return "time runs backwards at fix " + std::to_string(index + 1);
}

std::string PointsLeftOutNote(const TrackLoad& load) {
  const std::int64_t untimed = load.untimedPoints;
  const std::int64_t placeless = load.placelessPoints;
  const std::int64_t leftOut = untimed + placeless;
  if (leftOut <= 0) return "";
  // fixesInFile does not include the points left out, so they are added back: 5 fixes and 291
  // untimed points give "291 of 296".
  const std::int64_t all = load.fixesInFile + leftOut;
  const char* why = placeless == 0 ? "no time"
                    : untimed == 0 ? "no place on the earth"
                                   : "no time, or no place on the earth";
  return std::to_string(leftOut) + " of " + std::to_string(all) +
         (all == 1 ? " point" : " points") + " left out (" + why + ")";
}

std::string LoneFixesNote(const Track& track) {
  const int lone = track.loneFixesLeftOut;
  return std::to_string(lone) + (lone == 1 ? " lone fix" : " lone fixes") +
         " left out (far in time from the walks)";
}

std::vector<std::string> LeftOutNotes(const Track& track) {
  std::vector<std::string> lines;
  // The length is bounded by the array, so notes that fill it without a terminator are not read
  // past its end.
  const std::string notes(track.leftOut, strnlen(track.leftOut, sizeof track.leftOut));
  for (std::size_t at = 0; at < notes.size();) {
    std::size_t end = notes.find('\n', at);
    if (end == std::string::npos) end = notes.size();
    lines.push_back(notes.substr(at, end - at));
    // Steps over the newline; one at the very end therefore adds no empty line.
    at = end + 1;
  }
  return lines;
}

std::string LoadProblem(const TrackLoad& load, const std::string& track) {
  switch (load.status) {
    case kTrackLoaded:
      return "";
    case kTrackNotRegular:
      return "not a regular file";
    case kTrackOpenFailed:
      return std::string("cannot open: ") + std::strerror(ErrnoOfSystemError(load.error));
    case kTrackReadFailed:
      return std::string("cannot read: ") + std::strerror(ErrnoOfSystemError(load.error));
    case kTrackNoTimes:
      if (load.format == kFormatFit) return "a FIT file without a record of a time and a place";
      if (load.format == kFormatKml) {
        // The problem text is compared literally, so these strings must match what the reader
        // stores.
        return load.fixesInFile == 0 && std::strcmp(load.problem, "no times") != 0
                   ? "a KML file without a track (gx:Track)"
                   : "a KML file whose places have no times (no gx:Track): its speeds cannot be "
                     "known";
      }
      if (std::strcmp(load.problem, "one time") == 0) {
        return "every point of its track has the same time: its speeds cannot be known";
      }
      return load.fixesInFile == 0 ? "a GPX file without track points"
                                   : "a GPX track that has no times: its speeds cannot be known";
    case kTrackBadGpx: {
      std::string said = load.problem;
      // Line and column are added only when positive, as zero means no position to tell.
      if (load.problemLine > 0) said += " at line " + std::to_string(load.problemLine);
      if (load.problemColumn > 0) said += ", column " + std::to_string(load.problemColumn);
      return said;
    }
    case kTrackNotATrack:
      return "not a track: most of its lines hold no latitude and longitude";
    case kTrackOtherFormat:
      switch (load.format) {
        case kFormatNmea:
          return "NMEA sentences, not read here: convert them with " +
                 ConversionCommand(track, "nmea");
        case kFormatKml:  // read, never another format
        case kFormatFit:
        case kFormatOtherXml:
          break;
      }
      return "XML that is no GPX or TCX (its root element is " + std::string(load.problem) +
             "): where gpsbabel reads its format, convert it with " +
             ConversionCommand(track, "FORMAT");
    case kTrackNoFixes:
      return "holds no fixes";
    case kTrackNoXmlReader:
      return std::string("GPX cannot be read here: no XML reader (") + load.problem + ")";
  }
  // Reached only by a status without a case above.
  return "";
}
