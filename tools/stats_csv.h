// The statistics of a track as one CSV record (RFC 4180: fields quoted where needed, CR LF
// after every record), from exactly the values the statistics panel is computed from.
#pragma once

#include <cstdint>
#include <string>

#include "track/season.h"

inline constexpr char kStatsCsvHeader[] =
    "file,fixes,start_utc,hours,km,average_kmh,hours_ge6,hours_5to6,hours_4to5,hours_3to4,"
    "hours_2to3,hours_0.5to2,hours_lt0.5,share_ge6,share_5to6,share_4to5,share_3to4,share_2to3,"
    "share_0.5to2,share_lt0.5,fixes_in_file,cut_at_mib,moving_hours,moving_kmh,walk,walks\r\n";

// The statistics of walks summed by period (trackchart-export --by): the same columns, less the
// file's and the walk's, with the period and its walks first.
inline constexpr char kSeasonCsvHeader[] =
    "period,walks,fixes,hours,km,average_kmh,hours_ge6,hours_5to6,hours_4to5,hours_3to4,"
    "hours_2to3,hours_0.5to2,hours_lt0.5,share_ge6,share_5to6,share_4to5,share_3to4,share_2to3,"
    "share_0.5to2,share_lt0.5,moving_hours,moving_kmh\r\n";

// The record of the walk read from file, of the fixesInFile that were read of it (more than the
// walk's fixes only when the track was cut at the table's limit). cutAtByteLimit: only the
// file's first kMaxTrackBytes were read, and the last column says so in MiB (64); it is empty
// for a file read to its end. The walk is number.walk of number.walks of its file, from 1.
struct WalkNumber {
  int walk;
  int walks;
};
std::string StatsCsvRecord(const std::string& file, const WalkTotals& walk,
                           std::int64_t fixesInFile, bool cutAtByteLimit,
                           WalkNumber number = {1, 1});

// The record of one period.
std::string SeasonCsvRecord(const SeasonPeriod& period);

// A field as CSV writes it: in double quotes, its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string CsvField(const std::string& text);

// A text field of the CSV, the track's name: as CsvField writes it, but one that starts with =,
// +, -, @, a tab or a carriage return, which a spreadsheet would take for a formula, is written
// quoted with an apostrophe before it.
std::string CsvTextField(const std::string& text);

// The shortest text that reads back as the same double; "nan", "inf" and "-inf" otherwise.
std::string CsvNumber(double value);

// The day count as ISO 8601 UTC to the second ("2008-10-23T02:53:04Z"); empty when it has no
// date in the years 1 to 9999.
std::string IsoUtcOfDays(double days);
