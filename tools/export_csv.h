// trackchart-export --stats: one CSV row per track, written as the tracks are done.
#pragma once

#include <cstdio>
#include <string>

#include "tools/export_options.h"

// The CSV's start and its header line.
void StartCsv(std::FILE* csv, const char* header);

// One record, whole characters on a console.
void WriteCsvRecord(std::FILE* csv, const std::string& record);

// The statistics of every track of the run into the CSV output; the exit status.
int WriteStats(const Options& options);
