/*
 * Checks where an output may go, then opens, closes and renames it. A caller runs the check that
 * fits its kind of output before OpenOutput, which makes no such check itself; a nonzero result is
 * the exit status to end with. From there one OutputFile carries the stream, both names and the
 * first error to CloseOutput, which has to be called for the output to reach its final name. An
 * OutputFile destroyed before that has its temporary file discarded.
 */
#include "tools/export_outputs.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "platform/tool_files.h"
#include "tools/export_messages.h"

namespace {

// The tracks of a run, each identified once, for outputs to be looked up among them.
struct RunTracks {
  std::set<std::pair<std::uint64_t, std::uint64_t>> files;  // of the tracks that exist
  // Kept apart from keys: a track that exists is known by its pair, so an existing output is
  // compared by key just with tracks that had no file to identify.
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
  // A second name of a track's file is caught by the pair: if walk.plt is device 5, file 70, an
  // output with that pair is refused whatever it is called. An output that does not exist yet has
  // no pair, so its key is looked up among all.
  const bool track = identity.exists ? tracks.files.count({identity.device, identity.file}) > 0 ||
                                           tracks.missingKeys.count(identity.key) > 0
                                     : tracks.keys.count(identity.key) > 0;
  if (track) return UsageError("%s is a track of this run: name another output", output.c_str());
  return 0;
}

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
    // 255 - 7 leaves 248 bytes. The loop then steps back over UTF-8 continuation bytes (10xxxxxx):
    // if byte 248 is the second of a two-byte character, keep becomes 247 and that character is
    // dropped whole.
    keep = kMaxNameBytes - kSuffixLength;
    while (keep > 0 && (static_cast<unsigned char>(path[start + keep]) & 0xC0) == 0x80) --keep;
  }
  return path.substr(0, start + keep) + kSuffix;
}

}  // namespace

bool EndsWithFolderSeparator(const std::string& path) {
  return !path.empty() && std::strchr(kFolderSeparators, path.back()) != nullptr;
}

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

int RefuseOutputsOverTracks(const std::vector<std::string>& outputs, const Options& options) {
  const RunTracks tracks = IdentifyTracks(options);
  for (const std::string& output : outputs) {
    if (int refused = RefuseOutputOverTrack(output, tracks)) return refused;
  }
  return 0;
}

int CheckCsvOutput(const std::string& out, const Options& options) {
  if (out != kStandardOutputName && EndsWithCaseless(NameKey(out), ".plt")) {
    return UsageError("%s ends in .plt, as tracks do: name the CSV file another way", out.c_str());
  }
  return RefuseOutputOverTrack(out, options);
}

int CheckPictureFile(const std::string& out, const Options& options, bool* svg) {
  const bool device = IsOtherThanRegularFile(out);
  *svg = EndsWithCaseless(out, ".svg") || (device && options.svg);
  if (!device && !*svg && !EndsWithCaseless(out, ".png"))
    return UsageError("OUT must end in .png or .svg: %s", out.c_str());
  // A device with --svg already has *svg true, so what is left to refuse is --svg with a name in
  // .png.
  if (options.svg && !*svg) return UsageError("--svg wants OUT to end in .svg: %s", out.c_str());
  return RefuseOutputOverTrack(out, options);
}

int CheckPictureOnStandardOutput(const Options& options) {
  if (StandardOutputIsTerminal()) {
    return UsageError("%s", "standard output is a terminal: redirect it, or name a file with -o");
  }
  return RefuseOutputOverTrack(kStandardOutputName, options);
}

namespace {

// Removes an unfinished output's temporary file, or names it where it has to stay.
void DiscardTemporary(const std::string& temporary) {
  if (int error = DiscardUniqueFile(temporary); error != 0) {
    Report(temporary, "an unfinished file that cannot be removed: remove it yourself", error);
  }
}

}  // namespace

OutputFile::~OutputFile() {
  // CloseOutput sets file to null, so the rest acts just on an output that was opened and not
  // closed.
  if (file == nullptr) return;
  if (file != stdout) std::fclose(file);
  if (!temporary.empty()) DiscardTemporary(temporary);
}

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
  // Renaming a finished file onto a device would replace the device itself, so its bytes go
  // straight to it and temporary stays empty.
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

bool CloseOutput(OutputFile* output) {
  if (std::fflush(output->file) != 0 && output->error == 0) output->error = errno;
  // An earlier failed write leaves the stream's error flag set but no errno that can still be
  // relied on, hence the general EIO.
  if (std::ferror(output->file) && output->error == 0) output->error = EIO;
  // fclose stands before the test of error, so the file is closed even after a failed flush; the
  // first error is still the one kept.
  if (output->file != stdout && std::fclose(output->file) != 0 && output->error == 0) {
    output->error = errno;
  }
  output->file = nullptr;
  if (output->error == 0 && !output->temporary.empty()) {
    output->error = MoveIntoPlace(output->temporary, output->path);
  }
  if (output->error == 0) return true;
  Report(output->path, "cannot write", output->error);
  if (!output->temporary.empty()) DiscardTemporary(output->temporary);
  return false;
}
