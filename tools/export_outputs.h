// trackchart-export's outputs, and what keeps them safe: none replaces a track of the run, none
// goes where its bytes would be lost or garble a terminal, and each file is written under a
// temporary name and renamed into place once whole.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/export_options.h"

// The name that stands for standard output, as an OUT.
inline constexpr char kStandardOutputName[] = "-";

bool EndsWithFolderSeparator(const std::string& path);

// A usage error when writing a file named output would replace one of the tracks of the run;
// standard output ("-") replaces a track when it is one, opened by the shell (`>> walk.plt`).
// 0 otherwise.
int RefuseOutputOverTrack(const std::string& output, const Options& options);

// The same for many outputs, the tracks identified once (a batch of many charts then asks the
// file system about each chart once); 0 when none would replace one.
int RefuseOutputsOverTracks(const std::vector<std::string>& outputs, const Options& options);

// A usage error when out, a CSV file, is named as a track is or would replace one; 0 otherwise.
int CheckCsvOutput(const std::string& out, const Options& options);

// A usage error when out, a picture's file, does not end in .png or .svg (a device takes a PNG,
// or an SVG with --svg) or would replace a track; 0 otherwise, with *svg telling which it is.
int CheckPictureFile(const std::string& out, const Options& options, bool* svg);

// A usage error when a picture on standard output would go onto a terminal, where its bytes
// would only garble the screen, or into a track; 0 otherwise.
int CheckPictureOnStandardOutput(const Options& options);

// An output file written under a temporary name beside its own and renamed to it once whole, so
// that a failed write leaves no file, and an earlier file of that name stays as it was. An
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
  ~OutputFile();
};

// Opens the output ("-": standard output); false, with the reason, when it cannot.
bool OpenOutput(const std::string& path, OutputFile* output);

// Writes what is buffered and closes the output, renaming it into place when every write went
// through; otherwise removes it. False, with the reason, when the output is not complete.
bool CloseOutput(OutputFile* output);
