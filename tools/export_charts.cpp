#include "tools/export_charts.h"

#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include "chart/client_area.h"
#include "platform/picture.h"
#include "platform/svg_target.h"
#include "platform/tool_files.h"
#include "tools/export_batch.h"
#include "tools/export_messages.h"
#include "tools/export_outputs.h"

namespace {

bool WriteChart(const std::string& name, const std::string& path, const Options& options, bool svg,
                Track& track, TrackWalk walk) {
  AccumulateSpeedBands(track, walk);  // the panel's
  return WithinMemory(name, [&] {
    return DrawPicture(name, path, svg, options.width, options.height, [&](Canvas& canvas) {
      PaintClientArea(canvas, options.width, options.height, track, walk);
    });
  });
}

// The chart of walk k (from 0) of a track of several walks: NAME-K.EXT beside path, NAME.EXT.
std::string WalkChartPath(const std::string& path, int k) {
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + '-' + std::to_string(k + 1) + path.substr(dot);
}

// The names of the run's tracks as NameKey gives them.
std::set<std::string> TrackKeys(const Options& options) {
  std::set<std::string> keys;
  for (const std::string& track : options.tracks) keys.insert(NameKey(track));
  return keys;
}

// The charts of the track's walks the run writes: at path, for a file of one walk or the walk
// --walk names; otherwise one a walk, NAME-K.EXT. A walk's chart that would be named as a
// track of the run (trackKeys) is not written.
bool WriteWalkCharts(const std::string& name, const std::string& path, const Options& options,
                     bool svg, Track& track, const std::set<std::string>& trackKeys) {
  int first = 0;
  int last = 0;
  if (!WalksToWrite(track, name, options, &first, &last)) return false;
  if (first == last && (options.walk != 0 || track.walkCount == 1)) {
    return WriteChart(name, path, options, svg, track, WalkOfTrack(track, first));
  }
  bool written = true;
  for (int k = first; k <= last; ++k) {
    const std::string walkPath = WalkChartPath(path, k);
    if (trackKeys.count(NameKey(walkPath)) > 0) {
      Report(name,
             ("the chart of walk " + std::to_string(k + 1) + " would replace the track " +
              walkPath + ": not written")
                 .c_str(),
             0);
      written = false;
      continue;
    }
    written = WriteChart(name, walkPath, options, svg, track, WalkOfTrack(track, k)) && written;
  }
  return written;
}

// The one chart of the run's one track, into out (a file, or standard output). On standard
// output a file of several walks gives its first, or the one --walk names.
int WriteOneChart(const Options& options, const std::string& out, bool svg) {
  const std::string& name = options.tracks[0];
  TrackHolder track;
  TrackLoad load{};
  const bool loaded = WithinMemory(name, [&] {
    track = NewTrack();
    SetTrackTraceStream(*track, nullptr);
    return LoadForBatch(*track, name, options, &load);
  });
  if (!loaded) return 1;
  if (out == kStandardOutputName) {
    int first = 0;
    int last = 0;
    if (!WalksToWrite(*track, name, options, &first, &last)) return 1;
    if (options.walk == 0 && track->walkCount > 1) {
      Say("trackchart-export: %s: holds %d walks: the chart of the first goes to standard output; "
          "name another with --walk K\n",
          name.c_str(), track->walkCount);
    }
    return WriteChart(name, out, options, svg, *track, WalkOfTrack(*track, first)) ? 0 : 1;
  }
  return WriteWalkCharts(name, out, options, svg, *track, TrackKeys(options)) ? 0 : 1;
}

// The track's file name without its folders and its last extension.
std::string Stem(const std::string& track) {
  std::size_t slash = track.find_last_of(kFolderSeparators);
  std::string name = slash == std::string::npos ? track : track.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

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

int WriteCharts(const Options& options) {
  std::string out = options.out.empty() ? "chart.png" : options.out;
  if (out == kStandardOutputName) {
    // One chart on standard output: a PNG, or an SVG with --svg; never onto a terminal, where
    // its bytes would only garble the screen.
    if (options.tracks.size() > 1) {
      return UsageError("%s", "-o - writes one chart to standard output: name one track");
    }
    if (int refused = CheckPictureOnStandardOutput(options)) return refused;
    return WriteOneChart(options, out, options.svg);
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
    return WriteOneChart(options, out, svg);
  }

  const std::string prefix = EndsWithFolderSeparator(out) ? out : out + '/';
  std::vector<std::string> paths;
  for (const std::string& track : options.tracks) {
    paths.push_back(prefix + Stem(track) + (options.svg ? ".svg" : ".png"));
  }
  if (int refused = RefuseOutputsOverTracks(paths, options)) return refused;
  if (!IsFolder(out)) {
    if (int error = MakeFolder(out); error != 0) {
      Report(out, "cannot make the folder", error);
      return 1;
    }
  }
  // A chart whose name an earlier track's chart has is not written: decided in the order of the
  // tracks, before any is drawn.
  std::vector<bool> repeated(paths.size());
  std::set<std::string> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    repeated[i] = !written.insert(NameKey(paths[i])).second;
  }
  // Fonts are loaded before the workers start: a missing one is then said first, whichever
  // worker draws first.
  if (!options.svg) LoadPictureTexts();
  const std::set<std::string> trackKeys = TrackKeys(options);  // read alike by every worker
  return RunBatchWork(
      options,
      [&](std::size_t item, Track& track) {
        const std::string& name = options.tracks[item];
        if (repeated[item]) {
          Report(name, ("would overwrite the chart of an earlier track, " + paths[item]).c_str(),
                 0);
          return false;
        }
        TrackLoad load{};
        return LoadForBatch(track, name, options, &load) &&
               WriteWalkCharts(name, paths[item], options, options.svg, track, trackKeys);
      },
      {});
}
