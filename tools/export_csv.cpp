/*
 * Turns the walks of each track into CSV records: workers build them as text, one string per
 * track, and the ordered finish step writes that string and frees it. The header goes out before
 * the batch starts, so it precedes every record.
 */
#include "tools/export_csv.h"

#include <string>
#include <vector>

#include "platform/tool_files.h"
#include "tools/export_batch.h"
#include "tools/export_messages.h"
#include "tools/export_outputs.h"
#include "tools/stats_csv.h"
#include "track/day_count.h"

void StartCsv(std::FILE* csv, const char* header) {
  // A file's start, not a console's: there the mark would only show as a stray character.
  if (!(csv == stdout && StandardOutputIsTerminal())) std::fputs(kCsvFileStart, csv);
  std::fputs(header, csv);
}

void WriteCsvRecord(std::FILE* csv, const std::string& record) {
  WriteText(csv, record.data(), record.size());
}

int WriteStats(const Options& options) {
  const std::string out = options.out.empty() ? kStandardOutputName : options.out;
  // Checked before opening, so a refused run returns without having opened its output.
  if (int refused = CheckCsvOutput(out, options)) return refused;
  OutputFile output;
  if (!OpenOutput(out, &output)) return 1;
  StartCsv(output.file, kStatsCsvHeader);
  // Each row is made by the track's worker and written in the tracks' order.
  std::vector<std::string> rows(options.tracks.size());
  const int status = RunBatch(
      options,
      [&](std::size_t item, const Track& track, const TrackLoad& load) {
        const std::string& name = options.tracks[item];
        int first = 0;
        int last = 0;
        if (!WalksToWrite(track, name, options, &first, &last)) return false;
        for (int k = first; k <= last; ++k) {
          const WalkTotals walk = TotalsOfWalk(track, WalkOfTrack(track, k));
          CivilTime start{};
          // A walk without fixes has no start time to convert, so nothing is said of it.
          if (walk.fixes > 0 && !CivilTimeOfDays(walk.startDays, &start)) {
            Report(name, (std::string(kNoStartTime) + ": start_utc is empty").c_str(), 0);
          }
          // Appended, since one track may give several records: three walks make three, numbered 1
          // to 3.
          rows[item] += StatsCsvRecord(name, walk, load.fixesInFile, load.byteLimitReached,
                                       WalkNumber{k + 1, track.walkCount});
        }
        return true;
      },
      [&](std::size_t item) {
        // Still empty when the load failed or the wanted walk does not exist: such a track adds no
        // record.
        WriteCsvRecord(output.file, rows[item]);
        std::string().swap(rows[item]);
      });
  // A failed close gives 1 even when every track was taken.
  return CloseOutput(&output) ? status : 1;
}
