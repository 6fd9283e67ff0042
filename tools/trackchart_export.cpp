// trackchart-export: the window's chart as a picture, for one track or many, and the
// statistics of many tracks as CSV. See kHelp.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chart/client_area.h"
#include "chart/load_message.h"
#include "chart/season_chart.h"
#include "platform/picture.h"
#include "platform/svg_target.h"
#include "platform/tool_files.h"
#include "tools/stats_csv.h"
#include "track/day_count.h"
#include "track/season.h"
#include "track/track_pipeline.h"
#include "track/track_table.h"

namespace {

// The most periods a season picture lays out.
constexpr std::size_t kMaxSeasonSlots = 100000;

constexpr int kMaxSide = 16384;
constexpr int kUsageStatus = 2;
// The name that stands for standard output, as an OUT.
constexpr char kStandardOutputName[] = "-";

// A text with its folder endings (written @) as the system writes them.
std::string WithFolderEndings(std::string text) {
  std::replace(text.begin(), text.end(), '@', kFolderEnding[0]);
  return text;
}

std::string Usage() {
  return WithFolderEndings(
      "usage: trackchart-export [--size WxH] [-o OUT.png|OUT.svg] [--] [TRACK]\n"
      "       trackchart-export [--size WxH] [--svg] -o DIR@ [--] TRACK...\n"
      "       trackchart-export --stats [-o OUT.csv] [--] TRACK...\n"
      "       trackchart-export --by day|week|month|year [--stats] [-o OUT] [--] TRACK...\n");
}

std::string Help() {
  return WithFolderEndings(
      "Draws the chart of a track file as the trackchart window shows it, or writes the\n"
      "statistics of many track files as CSV. A TRACK is a GPX file or an OziExplorer track\n"
      "point file (.plt); convert other formats with gpsbabel, for example\n"
      "  gpsbabel -t -i kml -f walk.kml -o ozi -F walk.plt\n"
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

struct Options {
  bool stats = false;
  bool byPeriod = false;  // --by was given
  PeriodKind period = PeriodKind::kMonth;
  bool svg = false;
  bool sized = false;  // --size was given
  int width = 800;
  int height = 600;
  std::string out;
  std::vector<std::string> tracks;
};

// The length of the progress line on standard error; 0 while none is shown.
std::size_t progressShown = 0;

// Writes to standard error, on a line of its own: a progress line that is shown goes first.
#if defined(__MINGW32__)
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
void Say(const char* format, ...) {
  if (progressShown > 0) {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressShown), "");
    progressShown = 0;
  }
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

int UsageError(const char* format, const char* detail) {
  Say("trackchart-export: ");
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n%s", Usage().c_str());
  return kUsageStatus;
}

// error: an errno value, or 0 for none.
void Report(const std::string& name, const char* what, int error) {
  Say("trackchart-export: %s: %s%s%s\n", name.c_str(), what, error != 0 ? ": " : "",
      error != 0 ? std::strerror(error) : "");
}

bool EndsWithFolderSeparator(const std::string& path) {
  return !path.empty() && std::strchr(kFolderSeparators, path.back()) != nullptr;
}

bool ParseSize(const char* text, int* width, int* height) {
  char* end = nullptr;
  errno = 0;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X') || errno != 0) return false;
  const char* rest = end + 1;
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || errno != 0) return false;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Reads the options; returns 0, or the status to end with (the help: -1, the version: -2, both
// for status 0).
int ParseOptions(const std::vector<std::string>& arguments, Options* options) {
  for (const std::string& arg : arguments) {
    if (!kNamesHoldQuotes && arg.find('"') != std::string::npos) {
      // "new charts\" a.plt: Windows reads \" as a quote, and the rest of the line joins the
      // folder's name. Nothing is made of it.
      return UsageError("%s: no name holds a quote; a folder is written \"DIR\\\\\" or \"DIR\"",
                        arg.c_str());
    }
  }
  bool ended = false;  // by "--"
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (ended) {
      options->tracks.push_back(arg);
      continue;
    }
    if (IsHelpSwitch(arg)) return -1;
    if (arg == "--version") return -2;
    if (arg == "--") {
      ended = true;
    } else if (arg == "--stats") {
      options->stats = true;
    } else if (arg == "--svg") {
      options->svg = true;
    } else if (arg == "--by") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const std::string& value = arguments[++i];
      static const std::pair<const char*, PeriodKind> kKinds[] = {{"day", PeriodKind::kDay},
                                                                  {"week", PeriodKind::kWeek},
                                                                  {"month", PeriodKind::kMonth},
                                                                  {"year", PeriodKind::kYear}};
      bool known = false;
      for (const auto& [name, kind] : kKinds) {
        if (value == name) {
          options->period = kind;
          known = true;
        }
      }
      if (!known) return UsageError("--by %s: give day, week, month or year", value.c_str());
      options->byPeriod = true;
    } else if (arg == "--size" || arg == "-o") {
      if (i + 1 == arguments.size()) return UsageError("%s needs a value", arg.c_str());
      const char* value = arguments[++i].c_str();
      if (arg == "-o") {
        options->out = value;
      } else if (!ParseSize(value, &options->width, &options->height)) {
        return UsageError("bad size \"%s\": give WxH, each from 1 to 16384", value);
      } else {
        options->sized = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option %s", arg.c_str());
    } else {
      options->tracks.push_back(arg);
    }
  }
  if (options->tracks.empty()) options->tracks.push_back(kTrackFileName);
  if (options->stats && options->svg) return UsageError("%s", "--stats draws no charts: no --svg");
  if (options->stats && options->sized) {
    return UsageError("%s", "--stats draws no charts: no --size");
  }
  return 0;
}

// The tracks of a run, each identified once, for outputs to be looked up among them: a batch
// of many charts then asks the file system about each chart once.
struct RunTracks {
  std::set<std::pair<std::uint64_t, std::uint64_t>> files;  // of the tracks that exist
  std::set<std::string> missingKeys;                        // of the tracks that do not
  std::set<std::string> keys;                               // of all
};

RunTracks IdentifyTracks(const Options& options) {
  RunTracks tracks;
  for (const std::string& track : options.tracks) {
    FileIdentity identity = IdentifyFile(track);
    if (identity.exists) {
      tracks.files.insert({identity.device, identity.file});
    } else {
      tracks.missingKeys.insert(identity.key);
    }
    tracks.keys.insert(std::move(identity.key));
  }
  return tracks;
}

// A usage error when writing a file named output would replace one of the tracks; 0 otherwise.
int RefuseOutputOverTrack(const std::string& output, const RunTracks& tracks) {
  const FileIdentity identity = IdentifyFile(output);
  const bool track = identity.exists ? tracks.files.count({identity.device, identity.file}) > 0 ||
                                           tracks.missingKeys.count(identity.key) > 0
                                     : tracks.keys.count(identity.key) > 0;
  if (track) return UsageError("%s is a track of this run: name another output", output.c_str());
  return 0;
}

// The same for the one output of a run. Standard output ("-") replaces a track when it is one,
// opened by the shell (`>> walk.plt`).
int RefuseOutputOverTrack(const std::string& output, const Options& options) {
  if (output != kStandardOutputName) return RefuseOutputOverTrack(output, IdentifyTracks(options));
  for (const std::string& track : options.tracks) {
    if (StandardOutputIsFile(track)) {
      return UsageError("standard output is %s, a track of this run: send it elsewhere",
                        track.c_str());
    }
  }
  return 0;
}

// Tracks done of all, on one line of standard error when it is a terminal and the batch has
// run for more than a second.
struct Progress {
  std::size_t total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown{};
  bool terminal = StandardErrorIsTerminal();

  void Done(std::size_t done) {
    auto now = std::chrono::steady_clock::now();
    if (!terminal || now - start < std::chrono::seconds(1)) return;
    if (progressShown > 0 && now - shown < std::chrono::milliseconds(100) && done != total) return;
    std::string line = std::to_string(done) + "/" + std::to_string(total) + " tracks";
    // Over a longer line shown before, blanks to its end.
    int blanks = progressShown > line.size() ? static_cast<int>(progressShown - line.size()) : 0;
    std::fprintf(stderr, "\r%s%*s", line.c_str(), blanks, "");
    std::fflush(stderr);
    shown = now;
    progressShown = line.size() + static_cast<std::size_t>(blanks);
  }
  ~Progress() {
    // The line goes away again: blanks over it, on any terminal or console.
    if (progressShown > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressShown), "");
    progressShown = 0;
  }
};

// Runs the pipeline on the track, from a table as empty as at the start, so that every track
// of a batch reads as if it were alone; false, with the reason on standard error, when it
// cannot.
bool Load(const std::string& track, TrackLoad* loaded) {
  ClearTrackTable();
  TrackLoad load = RunTrackPipeline(TrackFile(track.c_str()));
  *loaded = load;
  if (load.status != kTrackLoaded) {
    Report(track, LoadProblem(load, track).c_str(), 0);
    return false;
  }
  if (load.limitReached) {
    Say("trackchart-export: %s: more than %d fixes; the first %d are used\n", track.c_str(),
        kMaxTrackPoints, kMaxTrackPoints);
  }
  if (load.byteLimitReached) {
    Say("trackchart-export: %s: only its first %zu MiB are read\n", track.c_str(),
        kMaxTrackBytes >> 20);
  }
  // The figures stand as computed, negative hours and shares beyond 100 % among them; the
  // reader is told where they come from.
  for (int i = 1; i < load.count; ++i) {
    if (TrackTable[i].dateDays < TrackTable[i - 1].dateDays) {
      Say("trackchart-export: %s: time runs backwards at fix %d (line %d): its hours, "
          "shares and speeds are negative or beyond 100 %%\n",
          track.c_str(), i + 1, i + 7);
      break;
    }
  }
  return true;
}

// An output file written under a temporary name beside its own and renamed to it once whole,
// so that a failed write leaves no file, and an earlier file of that name stays as it was. An
// existing output that is no regular file (a device, a FIFO) is written directly.

struct OutputFile {
  std::string path;
  std::string temporary;  // empty when writing to path directly
  std::FILE* file = nullptr;
  int error = 0;  // the first failed write's errno

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An output left unfinished (the memory ran out while it was written) leaves nothing behind.
  ~OutputFile() {
    if (file == nullptr) return;
    if (file != stdout) std::fclose(file);
    if (!temporary.empty()) DiscardUniqueFile(temporary);
  }
};

// The temporary name of an output: NAME.XXXXXX beside it, NAME cut short (at a character's
// start) when the name would be too long for the file system with the seven characters added.
std::string TemporaryName(const std::string& path) {
  constexpr std::size_t kMaxNameBytes = 255;
  constexpr char kSuffix[] = ".XXXXXX";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t keep = path.size() - start;
  if (keep + kSuffixLength > kMaxNameBytes) {
    keep = kMaxNameBytes - kSuffixLength;
    while (keep > 0 && (static_cast<unsigned char>(path[start + keep]) & 0xC0) == 0x80) --keep;
  }
  return path.substr(0, start + keep) + kSuffix;
}

// Opens the output ("-": standard output); false, with the reason, when it cannot.
bool OpenOutput(const std::string& path, OutputFile* output) {
  output->path = path;
  int error = 0;
  if (path == kStandardOutputName) {
    output->path = "standard output";
    if (StandardOutputIsClosed()) {
      Report(output->path, "is closed: the output would be lost", 0);
      return false;
    }
    output->file = stdout;
    return true;
  }
  if (IsOtherThanRegularFile(path)) {
    output->file = OpenForWriting(path);
    error = errno;
  } else {
    output->temporary = TemporaryName(path);
    output->file = CreateUniqueFile(&output->temporary, &error);
  }
  if (output->file == nullptr) {
    Report(path, "cannot write", error);
    return false;
  }
  return true;
}

// Writes what is buffered and closes the output, renaming it into place when every write went
// through; otherwise removes it. False, with the reason, when the output is not complete.
bool CloseOutput(OutputFile* output) {
  if (std::fflush(output->file) != 0 && output->error == 0) output->error = errno;
  if (std::ferror(output->file) && output->error == 0) output->error = EIO;
  if (output->file != stdout && std::fclose(output->file) != 0 && output->error == 0) {
    output->error = errno;
  }
  output->file = nullptr;
  if (output->error == 0 && !output->temporary.empty()) {
    output->error = MoveIntoPlace(output->temporary, output->path);
  }
  if (output->error == 0) return true;
  if (!output->temporary.empty()) DiscardUniqueFile(output->temporary);
  Report(output->path, "cannot write", output->error);
  return false;
}

// Runs work for the track; false, with the reason, when the memory ran out on the way (what it
// was writing is removed as its output goes).
template <typename Work>
bool WithinMemory(const std::string& track, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    Report(track, "not enough memory", ENOMEM);
    return false;
  }
}

// Loads each track in turn, with the progress line, and hands it to take, which says whether it
// took it; 1 when a track could not be loaded or was not taken, else 0.
int ForEachTrack(const Options& options,
                 const std::function<bool(const std::string&, const TrackLoad&)>& take) {
  int status = 0;
  Progress progress{options.tracks.size()};
  for (std::size_t i = 0; i < options.tracks.size(); ++i) {
    const std::string& track = options.tracks[i];
    const bool taken = WithinMemory(track, [&] {
      TrackLoad load{};
      return Load(track, &load) && take(track, load);
    });
    if (!taken) status = 1;
    progress.Done(i + 1);
  }
  return status;
}

// A usage error when out, a CSV file, is named as a track is or would replace one; 0 otherwise.
int CheckCsvOutput(const std::string& out, const Options& options) {
  if (out != kStandardOutputName && EndsWithCaseless(NameKey(out), ".plt")) {
    return UsageError("%s ends in .plt, as tracks do: name the CSV file another way", out.c_str());
  }
  return RefuseOutputOverTrack(out, options);
}

// The CSV's start and its header line.
void StartCsv(std::FILE* csv, const char* header) {
  // A file's start, not a console's: there the mark would only show as a stray character.
  if (!(csv == stdout && StandardOutputIsTerminal())) std::fputs(kCsvFileStart, csv);
  std::fputs(header, csv);
}

int WriteStats(const Options& options) {
  const std::string out = options.out.empty() ? kStandardOutputName : options.out;
  if (int refused = CheckCsvOutput(out, options)) return refused;
  OutputFile output;
  if (!OpenOutput(out, &output)) return 1;
  StartCsv(output.file, kStatsCsvHeader);
  const int status = ForEachTrack(options, [&](const std::string& track, const TrackLoad& load) {
    std::fputs(StatsCsvRecord(track, load.count, load.fixesInFile).c_str(), output.file);
    return true;
  });
  return CloseOutput(&output) ? status : 1;
}

// Draws a picture of width x height with paint into path, as SVG or PNG; false, with the reason
// (said of name), when it cannot.
bool DrawPicture(const std::string& name, const std::string& path, bool svg, int width, int height,
                 const std::function<void(Canvas&)>& paint) {
  if (svg) {
    OutputFile output;
    if (!OpenOutput(path, &output)) return false;
    {
      std::unique_ptr<Canvas> canvas = CreateSvgCanvas(output.file, width, height);
      paint(*canvas);
    }
    return CloseOutput(&output);
  }
  Picture* picture = CreatePicture(width, height);
  if (picture == nullptr) {
    Say("trackchart-export: %s: %dx%d: cannot allocate the image\n", name.c_str(), width, height);
    return false;
  }
  paint(PictureCanvas(picture));
  const std::string textFailure = PictureTextFailure();
  if (!textFailure.empty()) {
    // A chart without its captions and panel would pass for a whole one: none is written.
    Report(name, ("cannot draw the texts (" + textFailure + ")").c_str(), 0);
    DestroyPicture(picture);
    return false;
  }
  OutputFile output;
  bool opened = OpenOutput(path, &output);
  if (opened) {
    errno = 0;
    int error = 0;
    if (!WritePicturePng(picture, output.file, &error) && output.error == 0) output.error = error;
  }
  DestroyPicture(picture);
  return opened && CloseOutput(&output);
}

bool WriteChart(const std::string& track, const std::string& path, bool svg, int width, int height,
                int n) {
  return WithinMemory(track, [&] {
    return DrawPicture(track, path, svg, width, height,
                       [&](Canvas& canvas) { PaintClientArea(canvas, width, height, n); });
  });
}

// The track's file name without its folders and its last extension.
std::string Stem(const std::string& track) {
  std::size_t slash = track.find_last_of(kFolderSeparators);
  std::string name = slash == std::string::npos ? track : track.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A usage error when out, a picture's file, does not end in .png or .svg (a device takes a PNG,
// or an SVG with --svg) or would replace a track; 0 otherwise, with *svg telling which it is.
int CheckPictureFile(const std::string& out, const Options& options, bool* svg) {
  const bool device = IsOtherThanRegularFile(out);
  *svg = EndsWithCaseless(out, ".svg") || (device && options.svg);
  if (!device && !*svg && !EndsWithCaseless(out, ".png"))
    return UsageError("OUT must end in .png or .svg: %s", out.c_str());
  if (options.svg && !*svg) return UsageError("--svg wants OUT to end in .svg: %s", out.c_str());
  return RefuseOutputOverTrack(out, options);
}

// A usage error when a picture on standard output would go onto a terminal, where its bytes
// would only garble the screen, or into a track; 0 otherwise.
int CheckPictureOnStandardOutput(const Options& options) {
  if (StandardOutputIsTerminal()) {
    return UsageError("%s", "standard output is a terminal: redirect it, or name a file with -o");
  }
  return RefuseOutputOverTrack(kStandardOutputName, options);
}

int WriteCharts(const Options& options) {
  std::string out = options.out.empty() ? "chart.png" : options.out;
  if (out == kStandardOutputName) {
    // One chart on standard output: a PNG, or an SVG with --svg; never onto a terminal, where
    // its bytes would only garble the screen.
    if (options.tracks.size() > 1) {
      return UsageError("%s", "-o - writes one chart to standard output: name one track");
    }
    if (int refused = CheckPictureOnStandardOutput(options)) return refused;
    TrackLoad load{};
    if (!Load(options.tracks[0], &load)) return 1;
    return WriteChart(options.tracks[0], out, options.svg, options.width, options.height,
                      load.count)
               ? 0
               : 1;
  }
  bool folder = EndsWithFolderSeparator(out) || IsFolder(out);
  if (!folder) {
    if (options.tracks.size() > 1) {
      return UsageError(
          WithFolderEndings("%s: many tracks need a folder to write into (end it with @)").c_str(),
          out.c_str());
    }
    bool svg = false;
    if (int refused = CheckPictureFile(out, options, &svg)) return refused;
    TrackLoad load{};
    if (!Load(options.tracks[0], &load)) return 1;
    return WriteChart(options.tracks[0], out, svg, options.width, options.height, load.count) ? 0
                                                                                              : 1;
  }

  const std::string prefix = EndsWithFolderSeparator(out) ? out : out + '/';
  std::vector<std::string> paths;
  const RunTracks tracks = IdentifyTracks(options);
  for (const std::string& track : options.tracks) {
    paths.push_back(prefix + Stem(track) + (options.svg ? ".svg" : ".png"));
    if (int refused = RefuseOutputOverTrack(paths.back(), tracks)) return refused;
  }
  if (!IsFolder(out)) {
    if (int error = MakeFolder(out); error != 0) {
      Report(out, "cannot make the folder", error);
      return 1;
    }
  }
  int status = 0;
  std::set<std::string> written;
  Progress progress{options.tracks.size()};
  for (std::size_t i = 0; i < options.tracks.size(); ++i) {
    const std::string& track = options.tracks[i];
    const std::string& path = paths[i];
    TrackLoad load{};
    if (!written.insert(NameKey(path)).second) {
      Report(track, ("would overwrite the chart of an earlier track, " + path).c_str(), 0);
      status = 1;
    } else if (!Load(track, &load) ||
               !WriteChart(track, path, options.svg, options.width, options.height, load.count)) {
      status = 1;
    }
    progress.Done(i + 1);
  }
  return status;
}

// The walks of the tracks, each with the figures of its own --stats row and the local date of
// its first fix. A track that cannot be read, or has no fixes or no start time, is named and
// left out, and *status becomes 1.
std::vector<WalkFigures> GatherWalks(const Options& options, int* status) {
  std::vector<WalkFigures> walks;
  *status = ForEachTrack(options, [&](const std::string& track, const TrackLoad& load) {
    const int n = load.count;
    if (n == 0) {
      Report(track, "no fixes: left out of the periods", 0);
      return false;
    }
    std::int64_t seconds = 0;
    LocalDate local{};
    if (!UnixSecondsOfDays(TrackTable[0].dateDays, &seconds)) {
      Report(track,
             "no start time (its first fix has no date from year 1 to 9999): left out of "
             "the periods",
             0);
      return false;
    }
    if (!LocalDateOf(seconds, &local)) {
      Report(track, "the system cannot tell the local date of its start: left out of the periods",
             0);
      return false;
    }
    WalkFigures walk{
        TrackTable[0].dateDays, track, {local.year, local.month, local.day}, n, TrackTotalHours(n),
        TrackTotalKm(n),        {}};
    for (int band = 0; band < kSpeedBandCount; ++band) walk.bandHours[band] = SpeedBandTotals[band];
    walks.push_back(std::move(walk));
    return true;
  });
  return walks;
}

// --by: the walks summed by period, as CSV rows (--stats) or as one season chart.
int WriteSeason(const Options& options) {
  const std::string out = !options.out.empty() ? options.out
                          : options.stats      ? kStandardOutputName
                                               : "season.png";
  bool svg = options.svg;
  if (options.stats) {
    if (int refused = CheckCsvOutput(out, options)) return refused;
  } else if (out == kStandardOutputName) {
    if (int refused = CheckPictureOnStandardOutput(options)) return refused;
  } else if (EndsWithFolderSeparator(out) || IsFolder(out)) {
    return UsageError("%s: --by draws one chart of all the walks: name a file", out.c_str());
  } else if (int refused = CheckPictureFile(out, options, &svg)) {
    return refused;
  }
  int status = 0;
  const std::vector<SeasonPeriod> periods =
      SumWalksByPeriod(GatherWalks(options, &status), options.period);
  if (options.stats) {
    OutputFile output;
    if (!OpenOutput(out, &output)) return 1;
    StartCsv(output.file, kSeasonCsvHeader);
    for (const SeasonPeriod& period : periods) {
      std::fputs(SeasonCsvRecord(period).c_str(), output.file);
    }
    return CloseOutput(&output) ? status : 1;
  }
  // A slot for every period from the first walk's to the last's; thinner than a pixel, bars
  // stand on each other, and past kMaxSeasonSlots (273 years of days) no one could read them.
  const std::vector<SeasonPeriod> calendar =
      SeasonCalendar(periods, options.period, kMaxSeasonSlots);
  if (calendar.empty() && !periods.empty()) {
    std::fprintf(stderr,
                 "trackchart-export: %s: the walks span more than %zu periods: choose a longer "
                 "period\n",
                 out.c_str(), kMaxSeasonSlots);
    return 1;
  }
  // Periods whose hours are no numbers (time running to infinity) have no bar, and are named;
  // those whose hours run backwards have none either.
  for (const SeasonPeriod& period : calendar) {
    if (period.walks == 0 || DrawableHours(period)) continue;
    const bool number = std::isfinite(period.hours);
    std::fprintf(stderr, "trackchart-export: %s: the hours of %s are %s: it has no bar\n",
                 out.c_str(), period.name.c_str(),
                 !number ? (std::isnan(period.hours) ? "not a number" : "infinite")
                         : "negative or not numbers in a band");
    if (!number) status = 1;
  }
  const bool drawn = WithinMemory(out, [&] {
    return DrawPicture(out, out, svg, options.width, options.height, [&](Canvas& canvas) {
      PaintSeason(canvas, options.width, options.height, calendar, options.period);
    });
  });
  return drawn ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareToolProcess();
  Options options;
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
  SetTrackTraceStream(nullptr);
  if (options.byPeriod) return WriteSeason(options);
  return options.stats ? WriteStats(options) : WriteCharts(options);
}
