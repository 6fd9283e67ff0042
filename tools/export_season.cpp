#include "tools/export_season.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/season_chart.h"
#include "platform/tool_files.h"
#include "tools/export_batch.h"
#include "tools/export_charts.h"
#include "tools/export_csv.h"
#include "tools/export_outputs.h"
#include "tools/stats_csv.h"
#include "track/day_count.h"
#include "track/season.h"

namespace {

// The most periods a season picture lays out.
constexpr std::size_t kMaxSeasonSlots = 100000;

// The walks of the tracks, each with the figures of its own --stats row and the local date of
// its first fix, in the order of the tracks. A track that cannot be read, or holds no fixes (the
// batch names those), or has no start time, is named and left out, and *status becomes 1.
std::vector<WalkFigures> GatherWalks(const Options& options, int* status) {
  std::vector<std::vector<WalkFigures>> found(options.tracks.size());
  *status = RunBatch(options, [&](std::size_t item, const Track& track, const TrackLoad&) {
    const std::string& name = options.tracks[item];
    int first = 0;
    int last = 0;
    if (!WalksToWrite(track, name, options, &first, &last)) return false;
    bool taken = true;
    for (int k = first; k <= last; ++k) {
      const TrackWalk walk = WalkOfTrack(track, k);
      const std::string which =
          track.walkCount > 1 ? "walk " + std::to_string(k + 1) + ": " : std::string();
      std::int64_t seconds = 0;
      LocalDate local{};
      if (!UnixSecondsOfDays(track.table[walk.first].dateDays, &seconds)) {
        Report(name, (which + kNoStartTime + ": left out of the periods").c_str(), 0);
        taken = false;
        continue;
      }
      if (!LocalDateOf(seconds, &local)) {
        Report(name,
               (which + "the system cannot tell the local date of its start: left out of the "
                        "periods")
                   .c_str(),
               0);
        taken = false;
        continue;
      }
      found[item].push_back(
          WalkFigures{name, {local.year, local.month, local.day}, TotalsOfWalk(track, walk)});
    }
    return taken;
  });
  std::vector<WalkFigures> walks;
  for (std::vector<WalkFigures>& figures : found) {
    for (WalkFigures& walk : figures) walks.push_back(std::move(walk));
  }
  return walks;
}

}  // namespace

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
  // The time zone is read before the workers start: one the system does not know is then said
  // first, whichever worker reads a date first.
  LocalDate unused{};
  (void)LocalDateOf(0, &unused);
  int status = 0;
  const std::vector<SeasonPeriod> periods =
      SumWalksByPeriod(GatherWalks(options, &status), options.period);
  if (options.stats) {
    OutputFile output;
    if (!OpenOutput(out, &output)) return 1;
    StartCsv(output.file, kSeasonCsvHeader);
    for (const SeasonPeriod& period : periods) {
      WriteCsvRecord(output.file, SeasonCsvRecord(period));
    }
    return CloseOutput(&output) ? status : 1;
  }
  // A slot for every period from the first walk's to the last's; thinner than a pixel, bars
  // stand on each other, and past kMaxSeasonSlots (273 years of days) no one could read them.
  const std::vector<SeasonPeriod> calendar =
      SeasonCalendar(periods, options.period, kMaxSeasonSlots);
  if (calendar.empty() && !periods.empty()) {
    Say("trackchart-export: %s: the walks span more than %zu periods: choose a longer period\n",
        out.c_str(), kMaxSeasonSlots);
    return 1;
  }
  // Periods whose hours are no numbers (time running to infinity) have no bar, and are named;
  // those whose hours run backwards have none either.
  for (const SeasonPeriod& period : calendar) {
    if (period.walks == 0 || DrawableHours(period)) continue;
    const bool number = std::isfinite(period.hours);
    Say("trackchart-export: %s: the hours of %s are %s: it has no bar\n", out.c_str(),
        period.name.c_str(),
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
