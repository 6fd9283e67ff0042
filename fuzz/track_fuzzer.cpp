// Feeds arbitrary bytes to the track reader whole, from a table as at the start, then to the
// per-message pipeline in pieces after the previous input was loaded and the table cleared, as a
// batch of tracks does; checks that both read the same, and paints the client area at a size
// taken from the input into a target that records the drawing calls, to bound them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/recording_target.h"
#include "chart/chart_plot.h"
#include "chart/client_area.h"
#include "chart/value_text.h"
#include "track/decimal_text.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_metrics.h"
#include "track/track_pipeline.h"

namespace {

constexpr std::size_t kTraceLimit = 8 << 20;
char wholeTrace[kTraceLimit];
char piecesTrace[kTraceLimit];
TrackPoint wholeTable[kMaxTrackPoints];
double wholeBands[kSpeedBandCount];
// The input before this one, loaded ahead of the pieces.
constexpr std::size_t kInputLimit = 1 << 20;
char previous[kInputLimit];
std::size_t previousSize = 0;

// The track every input is read into, made once.
Track& FuzzedTrack() {
  static Track* const track = [] {
    Track* made = new Track();
    SetTrackTraceStream(*made, nullptr);
    return made;
  }();
  return *track;
}

// Runs load with the track's trace going to trace; returns the trace's length.
template <typename Load>
std::size_t Traced(Track& track, char* trace, Load load) {
  std::FILE* stream = fmemopen(trace, kTraceLimit, "w");
  setvbuf(stream, nullptr, _IONBF, 0);
  SetTrackTraceStream(track, stream);
  load();
  std::size_t length = static_cast<std::size_t>(std::ftell(stream));
  std::fclose(stream);
  SetTrackTraceStream(track, nullptr);
  return length;
}

// Entries 0 .. tableUsed-1 of the table may be other than zero; the rest are zero. Inputs are
// far shorter than the table: clearing and comparing only what they use keeps runs fast.
int tableUsed = 0;
void NoteUsed(int count) {
  if (count + 1 > tableUsed) tableUsed = count + 1;  // the metrics write entry 0 even for none
}

// latitudeDeg, longitudeDeg, altitudeM and dateDays, which a load writes, are equal in the
// first entries of both.
bool SameLoadedFields(const TrackPoint* a, const TrackPoint* b, int entries) {
  for (int i = 0; i < entries; ++i) {
    const double left[] = {a[i].latitudeDeg, a[i].longitudeDeg, a[i].altitudeM, a[i].dateDays};
    const double right[] = {b[i].latitudeDeg, b[i].longitudeDeg, b[i].altitudeM, b[i].dateDays};
    if (std::memcmp(left, right, sizeof left) != 0) return false;
  }
  return true;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The fast ways of reading and writing numbers against the general ways, for the number at
// the start of the input and at every place after a comma.
void CheckNumberConversions(const char* data, std::size_t size) {
  const char* end = data + size;
  for (const char* at = data; at != nullptr && at < end;
       at = static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(end - at)))) {
    if (*at == ',') ++at;
    const char* fastStop = nullptr;
    const char* generalStop = nullptr;
    DecimalText text;
    double fast = ParseDecimal(at, end, &fastStop, &text);
    double general = ParseDecimalGenerally(at, end, &generalStop);
    Check(std::memcmp(&fast, &general, sizeof fast) == 0 && fastStop == generalStop,
          "fast and general parse agree");
    char fromText[kFixed8MaxLength];
    char fromValue[kFixed8MaxLength];
    char generally[kFixed8MaxLength];
    std::size_t length = FormatFixed8Generally(fast, generally);
    Check(FormatFixed8(fast, text, fromText) == length &&
              std::memcmp(fromText, generally, length) == 0,
          "fixed text from the digits as in general");
    Check(FormatFixed8(fast, fromValue) == length && std::memcmp(fromValue, generally, length) == 0,
          "fixed text from the value as in general");
    double metres = fast * 0.3048;
    length = FormatFixed8Generally(metres, generally);
    Check(FormatFixed8Scaled(metres, text, 3048, fromText) == length &&
              std::memcmp(fromText, generally, length) == 0,
          "scaled fixed text from the digits as in general");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kInputLimit) return 0;
  // Pieces of 1 to 64 bytes, or of 4 to 64 KiB as reads from a file deliver them.
  std::size_t pieceSize = size == 0 ? 1 : data[0] < 192 ? 1 + data[0] % 64 : 4096 << (data[0] % 5);

  const char* bytes = reinterpret_cast<const char*>(data);
  CheckNumberConversions(bytes, size);
  Track& track = FuzzedTrack();
  // Alone: from a table as a new track's.
  std::memset(track.table, 0, sizeof track.table[0] * static_cast<std::size_t>(tableUsed));
  tableUsed = 0;
  TrackLoad whole{};
  std::size_t wholeLength =
      Traced(track, wholeTrace, [&] { whole = LoadTrack(track, TrackBytes(bytes, size)); });
  NoteUsed(whole.count);
  // Past the count, both tables are zero.
  const int compared = whole.count + 1;
  std::memcpy(wholeTable, track.table, sizeof track.table[0] * static_cast<std::size_t>(compared));
  ComputeTrackMetrics(track, whole.count);
  AccumulateSpeedBands(track, WalkOfTrack(track, 0));
  std::memcpy(wholeBands, track.bandTotals, sizeof wholeBands);

  // After another track, the table cleared between them.
  NoteUsed(LoadTrack(track, TrackBytes(previous, previousSize)).count);
  ClearTrackTable(track);
  TrackLoad pieces{};
  std::size_t piecesLength = Traced(track, piecesTrace, [&] {
    pieces = RunTrackPipeline(track, TrackBytes(bytes, size, pieceSize));
  });
  NoteUsed(pieces.count);
  std::memcpy(previous, bytes, size);
  previousSize = size;

  Check(whole.count >= 0 && whole.count <= kMaxTrackPoints, "count within the table");
  Check(whole.count == pieces.count && whole.limitReached == pieces.limitReached,
        "same count whole and in pieces");
  Check(wholeLength == piecesLength && std::memcmp(wholeTrace, piecesTrace, wholeLength) == 0,
        "same trace whole and in pieces");
  Check(SameLoadedFields(wholeTable, track.table, compared), "same table whole and in pieces");
  Check(std::memcmp(wholeBands, track.bandTotals, sizeof wholeBands) == 0,
        "same band totals alone and after another track");
  const TrackWalk firstWalk = WalkOfTrack(track, 0);
  Check(track.walkCount >= 1 && track.walkCount <= kMaxWalks, "walks within their table");

  for (int k = 0; k < kSpeedBandCount; ++k) {
    Check(FormatValueText(track.bandTotals[k]).length <= kMaxValueTextLength, "hours text");
    Check(FormatValueText(SpeedBandSharePercent(track, k, firstWalk)).length <= kMaxValueTextLength,
          "share text");
  }
  Check(FormatValueText(AverageSpeedKmh(track, firstWalk)).length <= kMaxValueTextLength,
        "average text");

  // Client sizes from 0 to 65535, as a size message can give them.
  int width = size >= 3 ? (data[1] | data[2] << 8) : 800;
  int height = size >= 5 ? (data[3] | data[4] << 8) : 600;
  long plotColumns = width >= 120 ? width - 120 : 120 - width;
  // The first walk and the last, each drawn alone.
  for (const TrackWalk walk : {firstWalk, WalkOfTrack(track, track.walkCount - 1)}) {
    RecordingTarget target;
    AccumulateSpeedBands(track, walk);
    PaintClientArea(target, width, height, track, walk);
    for (const DrawCall& call : target.calls) {
      if (call.kind == DrawCall::kPolyline) {
        Check(!call.points.empty() && call.points.size() <= kMaxCurvePoints,
              "polyline within the vertex buffer");
      } else if (call.kind == DrawCall::kText) {
        Check(!call.text.empty() && call.text.size() <= 35, "text length");
      }
    }
    // The curve's polylines: kMaxCurvePoints vertices, then kMaxCurvePoints - 1 more in each; a
    // fix has two vertices at most (a level stretch's start, then its own).
    const long vertices = 2L * walk.count;
    long curvePieces =
        vertices <= kMaxCurvePoints
            ? 1
            : 1 + (vertices - kMaxCurvePoints + kMaxCurvePoints - 2) / (kMaxCurvePoints - 1);
    // White first, frame, curve, speed grid, at most one hour per pixel column, captions and
    // panel.
    const long calls = static_cast<long>(target.calls.size());
    Check(calls <= 1 + 4 + curvePieces + 18 + 2 * (plotColumns + 1) + 2 + 32, "bounded drawing");
  }
  return 0;
}
