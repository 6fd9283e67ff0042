// trackchart-export: the window's chart as a picture, for one track or many, and the
// statistics of many tracks as CSV. See Help(). The options are read here; each job has a file
// of its own: the charts, the CSV, the season, the batch runner beneath them, and the outputs'
// safety.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/notes.h"
#include "platform/tool_files.h"
#include "platform/workers.h"
#include "tools/export_charts.h"
#include "tools/export_csv.h"
#include "tools/export_messages.h"
#include "tools/export_options.h"
#include "tools/export_season.h"
#include "track/track_reader.h"
#include "track/walks.h"

namespace {

// Help() and the error text in ParseOptions spell this limit out as 16384, so all three change
// together.
constexpr int kMaxSide = 16384;
// Caps the default taken from the processors as well as the number given with --jobs; Help() and
// the error text repeat it as 256.
constexpr int kMaxJobs = 256;

// An @ in the text stands for the system's folder ending and is replaced on the way out, so the
// text cannot show a literal one. The limits and defaults it names, such as the 800x600 of
// Options, are plain text here and have to be kept in step by hand.
std::string Help() {
  return WithFolderEndings(
      "Draws the chart of a track file as the trackchart window shows it, or writes the\n"
      "statistics of many track files as CSV. A TRACK is a GPX or TCX file or an OziExplorer\n"
      "track point file (.plt); convert other formats with gpsbabel, for example\n"
      "  gpsbabel -t -i kml -f walk.kml -o gpx -F walk.gpx\n"
      "\n"
      "Options:\n"
      "  --size WxH   client area of the chart in pixels, each side 1 to 16384 (default 800x600)\n"
      "                 trackchart-export --size 1024x768 -o walk.png walk.plt\n"
      "  -o OUT       where the output goes. One chart: a file ending in .png or .svg (default\n"
      "               chart.png), or - for standard output (a PNG; an SVG with --svg). Many\n"
      "               charts: a folder, named with a trailing @ or existing, made if missing;\n"
      "               each track's chart is named after it (walk.plt gives DIR@walk.png).\n"
      "               Statistics: a CSV file (default -, standard output).\n"
      "                 trackchart-export -o charts@ 2024@*.plt\n"
      "  -j, --jobs N the tracks of a batch are read and drawn by N workers at once, 1 to 256\n"
      "               (default: one for each processor); the output is the same whatever N\n"
      "                 trackchart-export -j 1 --stats -o walks.csv 2024@*.plt\n"
      "  --svg        charts into a folder, or on standard output, as SVG (one element per\n"
      "               drawing call), not PNG\n"
      "                 trackchart-export --svg -o charts@ walk.plt run.plt\n"
      "  --stats      one CSV row per track: fixes, start (UTC), hours, km, average km/h, the\n"
      "               hours and share (percent) of each of the seven speed bands, and the fix\n"
      "               lines in the file (more than the fixes when it was cut at 100000)\n"
      "                 trackchart-export --stats -o walks.csv 2024@*.plt\n"
      "  --by PERIOD  the walks summed by the day, week (ISO 8601), month or year in which each\n"
      "               starts, on the local calendar (TZ on Linux, the system's time zone on\n"
      "               Windows): with --stats one CSV row per period (period, walks, fixes, then\n"
      "               the columns of --stats), else one season chart (default season.png) with a\n"
      "               bar per period, stacked by speed band. A walk without fixes or start time\n"
      "               is named and left out.\n"
      "                 trackchart-export --by month --stats -o months.csv 2024@*.plt\n"
      "                 trackchart-export --by week -o season.svg 2024@*.plt\n"
      "  --walk-gap HOURS  a file's walk ends where two fixes lie HOURS apart or more\n"
      "               (default 8; 0 never ends one). A file of several walks has a chart per\n"
      "               walk (walk.plt gives walk-1.png, walk-2.png, ...), a CSV row per walk\n"
      "               (the last columns walk and walks), and each counts in the period of its\n"
      "               own start.\n"
      "                 trackchart-export --walk-gap 4 -o charts@ hike.gpx\n"
      "  --walk K     only the K-th walk of each file (from 1), its chart under the usual name\n"
      "                 trackchart-export --walk 2 -o day2.png hike.gpx\n"
      "  -h, --help   this text\n"
      "  --version    the program's version\n"
      "  --           the end of the options: every argument after it is a TRACK\n"
      "\n"
      "Without TRACK, plt.plt in the working directory is read. A track that cannot be read is\n"
      "named on standard error with the reason and skipped; the others are still written, and the\n"
      "exit status is then 1. Bad options give status 2, and so does an output that would replace\n"
      "a track: nothing is written then. Interrupted, the program leaves no partial file "
      "behind.\n");
}

// Reads WxH, as in 1024x768, with x or X between. *width and *height are written once both sides
// have passed, so a bad size leaves the defaults as they were.
bool ParseSize(const char* text, int* width, int* height) {
  char* end = nullptr;
  errno = 0;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X') || errno != 0) return false;
  const char* rest = end + 1;
  // errno is still 0 here, or the test above would have returned, so it needs no second reset. For
  // 800x600px end stops at the p and the size is refused.
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || errno != 0) return false;
  // Checked as long, before the casts: a value past the range of int would otherwise be changed by
  // the cast and could pass.
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Reads the options; returns 0, or the status to end with (the help: -1, the version: -2, both
// for status 0).
int ParseOptions(const std::vector<std::string>& arguments, Options* options) {
  // Runs over the arguments before one is acted on, so where names cannot hold quotes, a quote is
  // refused even after --help or --.
  for (const std::string& arg : arguments) {
    if (!kNamesHoldQuotes && arg.find('"') != std::string::npos) {
      // "new charts\" a.plt: Windows reads \" as a quote, and the rest of the line joins the
      // folder's name. Nothing is made of it.
      return UsageError("%s: no name holds a quote; a folder is written \"DIR\\\\\" or \"DIR\"",
                        arg.c_str());
    }
  }
  // Set before the loop so that --jobs overrides it: 8 processors give 8 workers, 300 give 256.
  options->jobs = std::min(ProcessorCount(), kMaxJobs);
  bool ended = false;  // by "--"
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // After -- an argument is a track whatever it looks like, so a file named --stats can be read.
    if (ended) {
      options->tracks.push_back(arg);
      continue;
    }
    // Ends the reading at once: a bad option before the help switch is reported, one after it is
    // not looked at.
    if (IsHelpSwitch(arg)) return -1;
    if (arg == "--version") return -2;
    if (arg == "--") {
      ended = true;
    } else if (arg == "--stats") {
      options->stats = true;
    } else if (arg == "--svg") {
      options->svg = true;
    } else if (arg == "--by") {
      // The value is the next argument whatever it starts with, which lets -o take a lone -; an
      // option standing last has none.
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const std::string& value = arguments[++i];
      static const std::pair<const char*, PeriodKind> kKinds[] = {{"day", PeriodKind::kDay},
                                                                  {"week", PeriodKind::kWeek},
                                                                  {"month", PeriodKind::kMonth},
                                                                  {"year", PeriodKind::kYear}};
      // Names are compared exactly, so Month is refused. The flag byPeriod, set below, is needed
      // because the default kMonth could not be told from a given --by month.
      bool known = false;
      for (const auto& [name, kind] : kKinds) {
        if (value == name) {
          options->period = kind;
          known = true;
        }
      }
      if (!known) return UsageError("--by %s: give day, week, month or year", value.c_str());
      options->byPeriod = true;
    } else if (arg == "--walk-gap") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const char* value = arguments[++i].c_str();
      if (!ParseWalkGap(value, &options->walkGapHours)) {
        return UsageError("bad walk gap \"%s\": give a number of hours, 0 or more", value);
      }
    } else if (arg == "--walk") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const char* value = arguments[++i].c_str();
      char* end = nullptr;
      errno = 0;
      const long walk = std::strtol(value, &end, 10);
      // end == value covers an empty or wordy value, *end one with something after the number,
      // such as 2x, and errno one too large for a long. The range is tested before the cast.
      if (end == value || *end != '\0' || errno != 0 || walk < 1 || walk > kMaxWalks) {
        return UsageError("bad walk \"%s\": give 1 to 50000", value);
      }
      options->walk = static_cast<int>(walk);
    } else if (arg == "--jobs" || arg == "-j") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const char* value = arguments[++i].c_str();
      char* end = nullptr;
      errno = 0;
      const long jobs = std::strtol(value, &end, 10);
      // 0 is refused rather than read as one worker for each processor; that default comes from
      // leaving the option out.
      if (end == value || *end != '\0' || errno != 0 || jobs < 1 || jobs > kMaxJobs) {
        return UsageError("bad number of jobs \"%s\": give 1 to 256", value);
      }
      options->jobs = static_cast<int>(jobs);
    } else if (arg == "--size" || arg == "-o") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const char* value = arguments[++i].c_str();
      // An empty OUT is stored as empty, which WriteSeason reads as no -o given.
      if (arg == "-o") {
        options->out = value;
      } else if (!ParseSize(value, &options->width, &options->height)) {
        return UsageError("bad size \"%s\": give WxH, each from 1 to 16384", value);
      } else {
        // width and height cannot tell a given 800x600 from the default, so the flag records it
        // for the --stats check below.
        options->sized = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone - does not come here: it is one character long and is taken as a track name below.
      // A value such as -5 comes here only when no option before it took it.
      return UsageError("unknown option %s", arg.c_str());
    } else {
      options->tracks.push_back(arg);
    }
  }
  // Comes after the loop, when it is certain that no track was named; the jobs can then count on
  // at least one.
  if (options->tracks.empty()) options->tracks.push_back(kTrackFileName);
  // Checked after the loop so that the order of the two options does not matter.
  if (options->stats && options->svg) return UsageError("%s", "--stats draws no charts: no --svg");
  if (options->stats && options->sized) {
    return UsageError("%s", "--stats draws no charts: no --size");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareToolProcess();
  // What the platform layer says comes in its turn among the tracks' messages.
  SetNoteSink([](const char* line) { Say("%s", line); });
  Options options;
  // A positive status is an exit status and a negative one asks for a text; both negatives have to
  // be dealt with before the general return below.
  int status = ParseOptions(ToolArguments(argc, argv), &options);
  if (status == -1) {
    std::fputs(Usage().c_str(), stdout);
    std::fputs(Help().c_str(), stdout);
    return 0;
  }
  if (status == -2) {
    std::fputs("trackchart-export " TRACKCHART_VERSION "\n", stdout);
    return 0;
  }
  if (status != 0) return status;
  try {
    // Tested before stats, since --by with --stats is also WriteSeason's job; the other way round
    // the periods would be ignored.
    if (options.byPeriod) return WriteSeason(options);
    return options.stats ? WriteStats(options) : WriteCharts(options);
  } catch (const std::bad_alloc&) {
    // Where no track is at hand (the batch's own lists, the periods, the season): the outputs
    // under way have removed what they wrote as the stack unwound.
    Say("trackchart-export: not enough memory\n");
    // 1 rather than 2: by the help text, status 2 means that nothing was written, and earlier
    // outputs may already be in place.
    return 1;
  }
}
